// The page: the window's format boxes, selection list, buttons and
// information log, all decided by the core (the window's own selection
// model and commands, compiled to WebAssembly); beyond the window, the
// readers granted to the page, what the chosen one holds, profiles and the
// data block.
import { HidRegistry } from "./hid_registry.mjs";
import { startCore } from "./core.mjs";

const $ = (id) => document.getElementById(id);

class Page {
  constructor(core, registry) {
    this.core = core;
    this.registry = registry;
    this.held = null; // what the chosen reader held when last read
  }

  // A command of the window: the page is busy until the core is done.
  async busy(work) {
    $("window").setAttribute("aria-busy", "true");
    try {
      return await work();
    } finally {
      $("window").setAttribute("aria-busy", "false");
    }
  }

  say(kind, text) {
    if (kind === "log") {
      $("log").textContent += `${text}\n`;
      $("log").scrollTop = $("log").scrollHeight;
    } else if (kind === "message" || kind === "warning" || kind === "error") {
      this.message(text);
    } else if (kind === "dropped") {
      console.debug(`dropped by the window: ${text}`);
    }
  }

  message(text) {
    $("message-text").textContent = text;
    const dialog = $("message");
    if (!dialog.open) dialog.showModal();
    $("message-ok").focus();
  }

  async buildBoxes() {
    const boxes = await this.core.boxes();
    this.boxes = boxes.map((box, index) => {
      const label = document.createElement("label");
      const input = document.createElement("input");
      input.type = "checkbox";
      input.dataset.box = String(index);
      input.addEventListener("change", () => this.tick(index, input.checked));
      label.append(input, ` ${box.caption}`);
      label.hidden = !box.shown;
      $(`group-${box.list}`).querySelector(".boxes").append(label);
      return input;
    });
  }

  async tick(index, ticked) {
    await this.core.tick(index, ticked);
    await this.showSelection();
  }

  async showSelection() {
    const selection = await this.core.selection();
    selection.ticks.forEach((ticked, i) => (this.boxes[i].checked = ticked));
    const list = $("selection-list");
    list.replaceChildren(...selection.list.map((name) => new Option(name)));
    $("status").textContent = selection.status;
  }

  async removeRow(row) {
    if (row < 0) return;
    await this.core.doubleClick(row);
    await this.showSelection();
  }

  chosenPath() {
    return $("reader").value;
  }

  async listReaders() {
    const listing = await this.core.list();
    const select = $("reader");
    const chosen = this.chosenPath();
    const readers = listing.ok ? listing.readers : [];
    const names = new Map(this.registry.interfaces().map((i) => [i.path, this.registry.devices.get(i.path)]));
    select.replaceChildren(
      ...(readers.length
        ? readers.map((r) => new Option(`reader ${r.position} of ${readers.length}: ${names.get(r.path)?.productName || r.path}`, r.path))
        : [new Option("no reader connected", "")]),
    );
    if (readers.some((r) => r.path === chosen)) select.value = chosen;
    await this.choose();
  }

  // Says when the chosen reader was pulled out, then lists the readers again.
  async readersCameOrWent() {
    const chosen = this.chosenPath();
    const events = await this.core.hotplug();
    if (events.some((e) => e.kind === "removed" && e.path === chosen))
      $("status").textContent = `${$("reader").selectedOptions[0]?.textContent ?? chosen}: pulled out.`;
    await this.listReaders();
  }

  async choose() {
    await this.core.choose(this.chosenPath());
    await this.readBack();
  }

  async readBack() {
    const path = this.chosenPath();
    this.held = null;
    if (!path) {
      $("reader-holds").textContent = "No reader connected.";
      return;
    }
    const shown = await this.core.show(path);
    if (shown.ok) this.held = shown.result;
    $("reader-holds").textContent = shown.ok ? shown.text.trimEnd() : shown.message;
  }

  async loadProfile(file) {
    const path = this.chosenPath();
    if (!path) return this.message("Connect a reader first.");
    const applied = await this.core.apply(path, await file.text());
    $("profile-outcome").textContent = applied.ok ? `${file.name} applied and read back.` : applied.message;
    if (applied.ok) {
      this.held = applied.result;
      $("reader-holds").textContent = applied.text.trimEnd();
    }
  }

  saveProfile() {
    if (!this.held) return this.message("Connect a reader first: the profile is what it holds.");
    const blob = new Blob([`${JSON.stringify(this.held, null, 2)}\n`], { type: "application/json" });
    const link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = "profile.json";
    link.click();
    URL.revokeObjectURL(link.href);
    $("profile-outcome").textContent = "profile.json saved.";
  }

  async readData() {
    const path = this.chosenPath();
    if (!path) return this.message("Connect a reader first.");
    const read = await this.core.readData(path);
    if (read.ok) $("data-block").value = read.result.data;
    $("data-outcome").textContent = read.ok ? "Data block read." : read.message;
  }

  async writeData() {
    const path = this.chosenPath();
    if (!path) return this.message("Connect a reader first.");
    const written = await this.core.writeData(path, $("data-block").value);
    $("data-outcome").textContent = written.ok ? "Data block written." : written.message;
  }

  wire() {
    const press = (id, command) => $(id).addEventListener("click", () => this.busy(command));
    press("set-id-ic", () => this.core.setIdAndIc());
    press("set-ic7", () => this.core.setIc7());
    press("set-mode", () => {
      const chosen = document.querySelector('input[name="mode"]:checked');
      return this.core.setMode(chosen ? Number(chosen.value) : 0);
    });
    press("set-prefix", () => this.core.setPrefix($("add-prefix").checked));
    press("clear", async () => {
      await this.core.clear();
      $("log").textContent = "";
      await this.showSelection();
    });
    press("read-back", () => this.readBack());
    press("read-data", () => this.readData());
    press("write-data", () => this.writeData());
    press("save-profile", () => this.saveProfile());
    $("load-profile").addEventListener("change", (event) => {
      const [file] = event.target.files;
      if (file) this.busy(() => this.loadProfile(file));
      event.target.value = "";
    });
    const list = $("selection-list");
    list.addEventListener("dblclick", () => this.removeRow(list.selectedIndex));
    list.addEventListener("keydown", (event) => {
      if (event.key === "Delete" || event.key === "Backspace") this.removeRow(list.selectedIndex);
    });
    $("message-ok").addEventListener("click", () => $("message").close());
    $("reader").addEventListener("change", () => this.busy(() => this.choose()));
    $("connect").addEventListener("click", async () => {
      try {
        await this.registry.choose();
      } catch (error) {
        return this.message(`No reader was connected: ${error.message}`);
      }
      await this.busy(() => this.listReaders());
    });
    this.registry.onChange = () => this.busy(() => this.readersCameOrWent());
  }
}

async function main() {
  if (!("hid" in navigator)) {
    $("no-webhid").hidden = false;
    $("connect").disabled = true;
  }
  let page;
  const registry = new HidRegistry({ hid: navigator.hid, say: (kind, text) => page?.say(kind, text) });
  const core = await startCore(registry);
  page = new Page(core, registry);
  await page.buildBoxes();
  await page.showSelection();
  page.wire();
  // Ready for a command: one pressed now runs once the readers are read.
  document.body.dataset.ready = "true";
  performance.mark("corvane-ready");
  if (navigator.hid) {
    await registry.refresh();
    await page.busy(() => page.listReaders());
  }
  document.body.dataset.readersRead = "true";
}

main().catch((error) => {
  document.body.dataset.ready = "failed";
  $("status").textContent = `The page could not start: ${error.message}`;
});
