// The core compiled to WebAssembly, as the page uses it: the window's
// selection and commands, and the readers, what they hold, profiles and
// the data block. Calls run one after another: the module suspends inside
// a command while the browser moves its reports and waits, and takes no
// other call then.
import loadCorvane from "./corvane.mjs";

export async function startCore(registry, moduleOptions = {}) {
  const module = await loadCorvane({ readerHid: registry, ...moduleOptions });
  let queue = Promise.resolve();
  const call = (name, returns, types = [], args = []) => {
    const result = queue.then(() => module.ccall(name, returns, types, args, { async: true }));
    queue = result.catch(() => {});
    return result;
  };
  const json = async (...args) => JSON.parse(await call(...args));
  return {
    boxes: () => json("web_boxes", "string"),
    selection: () => json("web_selection", "string"),
    tick: (box, ticked) => call("web_tick", null, ["number", "number"], [box, ticked ? 1 : 0]),
    clear: () => call("web_clear", null),
    doubleClick: (row) => call("web_double_click", null, ["number"], [row]),
    choose: (path) => call("web_choose", null, ["string"], [path ?? ""]),
    setIdAndIc: () => call("web_set_id_ic", null),
    setIc7: () => call("web_set_ic7", null),
    // 1 LF, 2 HF, 3 both; 0 when none is chosen.
    setMode: (mode) => call("web_set_mode", null, ["number"], [mode]),
    setPrefix: (add) => call("web_set_prefix", null, ["number"], [add ? 1 : 0]),
    list: () => json("web_list", "string"),
    hotplug: () => json("web_hotplug", "string"),
    show: (path) => json("web_show", "string", ["string"], [path]),
    apply: (path, profile) => json("web_apply", "string", ["string", "string"], [path, profile]),
    readData: (path) => json("web_read_data", "string", ["string"], [path]),
    writeData: (path, hex) => json("web_write_data", "string", ["string", "string"], [path, hex]),
  };
}
