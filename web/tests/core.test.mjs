// The page's core (the WebAssembly module and its WebHID registry) in node
// against a fake reader: every command the page offers, the bytes it
// sends, what the log and the messages say, and what the reader then holds.
// Time is virtual: a wait passes at once and moves the clock on.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import { readFileSync } from "node:fs";

import { FakeHid, FakeReader, VirtualClock } from "./fake_reader.mjs";

const site = process.env.CORVANE_SITE;
if (!site) throw new Error("CORVANE_SITE must name the folder of the built page (build-web/web/site)");
// Emscripten 3.1.6's ES module reads __dirname and require in node, which
// ES modules do not have.
globalThis.__dirname = site;
globalThis.require = createRequire(import.meta.url);
const { HidRegistry } = await import(`${site}/hid_registry.mjs`);
const { startCore } = await import(`${site}/core.mjs`);
const wasmBinary = readFileSync(`${site}/corvane.wasm`);

// 2027-01-03 09:15:30.250, the time every command below starts at (TZ=UTC).
const START = Date.UTC(2027, 0, 3, 9, 15, 30, 250);
const STAMP = "2027-01-03 09:15:30.250->";

// A request as the reader takes it: report id 1, A5, code, length,
// payload, check byte, 5A, zeros to 33 bytes.
function request(code, payload = []) {
  let check = code ^ payload.length;
  for (const b of payload) check ^= b;
  return [1, 0xa5, code, payload.length, ...payload, check, 0x5a, ...new Array(33).fill(0)].slice(0, 33);
}

async function openPage(readers) {
  const hid = new FakeHid(readers);
  const clock = new VirtualClock(START);
  const said = [];
  const registry = new HidRegistry({ hid, clock, say: (kind, text) => said.push(`${kind}: ${text}`) });
  await registry.refresh();
  const core = await startCore(registry, { wasmBinary });
  const boxes = await core.boxes();
  const tick = async (...captions) => {
    for (const caption of captions) {
      const box = boxes.findIndex((b) => b.caption === caption);
      assert.notEqual(box, -1, `no box captioned ${caption}`);
      await core.tick(box, true);
    }
  };
  return { hid, clock, said, core, boxes, tick };
}

test("the format boxes are the window's, in its order; R(10) is not shown", async () => {
  const { boxes } = await openPage([]);
  assert.deepEqual(
    boxes.map((b) => `${b.list}:${b.caption}`),
    ["id:A", "id:R", "id:S", "id:Ax", "id:B13", "id:B8", "id:V", "id:10H", "id:R(10)",
     "ic:MFD", "ic:MFR", "ic:MFV", "ic:MFD9", "ic:8H_Forward", "ic:8H_Reverse", "ic:MFL",
     "ic7:14H_Forward", "ic7:14H17D_Forward", "ic7:14H_Reverse", "ic7:14H17D_Reverse"]);
  assert.deepEqual(boxes.filter((b) => !b.shown).map((b) => b.caption), ["R(10)"]);
});

test("Set ID/IC(4UID) writes the 4UID list, then the ID list, in the order ticked", async () => {
  const reader = new FakeReader();
  const { core, said, tick } = await openPage([reader]);
  await tick("V", "MFR", "A");
  assert.deepEqual((await core.selection()).list, ["V", "MFR", "A"]);
  await core.setIdAndIc();
  assert.deepEqual(reader.sent, [request(0x02, [2]), request(0x08, [3, 1])]);
  assert.deepEqual(said, [`log: ${STAMP} HF DownLoad Success!`, `log: ${STAMP} LF DownLoad Success!`]);
  assert.deepEqual([reader.settings.ic, reader.settings.id], [[2], [3, 1]]);
});

test("the 4UID and 7UID groups exclude each other, with the window's status", async () => {
  const { core, tick, boxes } = await openPage([]);
  await tick("MFD", "14H_Forward");
  const selection = await core.selection();
  assert.equal(selection.status, "Error:4UID And 7Uid Cannot be selected at the same time!");
  assert.deepEqual(selection.list, ["MFD"]);
  assert.equal(selection.ticks[boxes.findIndex((b) => b.caption === "14H_Forward")], false);
});

test("Set IC(7UID) writes the 7UID list; with none ticked it says so and sends nothing", async () => {
  const reader = new FakeReader();
  const { core, said, tick } = await openPage([reader]);
  await core.setIc7();
  assert.deepEqual(said, ["log: Error:Choose at least one format!"]);
  assert.deepEqual(reader.sent, []);
  await tick("14H17D_Reverse", "14H_Forward");
  await core.setIc7();
  assert.deepEqual(reader.sent, [request(0x04, [4, 1])]);
  assert.equal(said.at(-1), `log: ${STAMP}DownLoad Success!`);
  assert.deepEqual(reader.settings.ic7, [4, 1]);
});

test("Set Mode sets the mode, waits the window's second, and logs the mode", async () => {
  const reader = new FakeReader();
  const { core, said, clock } = await openPage([reader]);
  await core.setMode(0);
  assert.deepEqual(said, ["warning: Please select Working Mode!"]);
  for (const [mode, line] of [[1, "LF Mode Selected"], [2, "HF Mode Selected"], [3, "Double Frequency Mode Selected"]]) {
    const before = clock.elapsed;
    await core.setMode(mode);
    assert.equal(reader.settings.mode, mode);
    assert.equal(said.at(-1).replace(/^log: .{23}->/, ""), line);
    // The reader's 200 ms answer wait, then the window's 1000 ms.
    assert.ok(clock.elapsed - before >= 1200, `waited ${clock.elapsed - before} ms`);
  }
  assert.deepEqual(reader.sent[0], request(0x0a, [1]));
});

test("Set Prefix switches the prefix as Add Prefix is ticked", async () => {
  const reader = new FakeReader();
  const { core, said } = await openPage([reader]);
  await core.setPrefix(true);
  assert.equal(reader.settings.enter, 1);
  await core.setPrefix(false);
  assert.equal(reader.settings.enter, 0);
  assert.deepEqual(reader.sent, [request(0x06, [1]), request(0x06, [0])]);
  // The second press starts after the first's 200 ms answer wait.
  assert.deepEqual(said, [`log: ${STAMP}Add prefix Success!`, "log: 2027-01-03 09:15:30.450->Remove prefix Success!"]);
});

test("without a reader a command says Connect Fail and logs nothing", async () => {
  const { core, said, tick } = await openPage([]);
  await tick("A");
  await core.setIdAndIc();
  assert.deepEqual(said, ["message: Connect Fail"]);
});

test("what the reader holds reads back as corvanectl show prints it, in JSON and in text", async () => {
  const reader = new FakeReader({ version: "VR-2.1.7" });
  Object.assign(reader.settings, { id: [2, 7], ic: [6], ic7: [3], enter: 1, mode: 2 });
  const { core } = await openPage([reader]);
  assert.deepEqual(await core.show("webhid:1"), {
    ok: true,
    result: { version: "VR-2.1.7", id_formats: ["R", "S"], ic_formats: ["MFD9"], ic7_formats: ["14H17D_Forward"],
              prefix: true, mode: "hf", end_format: null },
    text: "firmware: VR-2.1.7\nID formats: R, S\nIC formats (4UID): MFD9\nIC formats (7UID): 14H17D_Forward\n" +
          "prefix: on\nmode: hf\nend format: unknown (the reader cannot report it)\n",
  });
});

test("a profile is applied and read back; one that cannot be read is refused with nothing sent", async () => {
  const reader = new FakeReader();
  const { core } = await openPage([reader]);
  const applied = await core.apply("webhid:1", '{"id_formats": ["B13", "10H"], "prefix": true, "mode": "lf"}');
  assert.equal(applied.ok, true);
  assert.deepEqual([reader.settings.id, reader.settings.enter, reader.settings.mode], [[5, 8], 1, 1]);
  assert.deepEqual(applied.result.id_formats, ["B13", "10H"]);
  const sent = reader.sent.length;
  const refused = await core.apply("webhid:1", '{"id_formats": ["B13"], "colour": 1}');
  assert.equal(refused.problem, "bad_input");
  assert.match(refused.message, /unknown key "colour"/);
  assert.equal(reader.sent.length, sent);
});

test("the data block is read through the older command set", async () => {
  const reader = new FakeReader();
  reader.settings.block = Array.from({ length: 20 }, (_, i) => i + 1);
  const { core } = await openPage([reader]);
  assert.deepEqual((await core.readData("webhid:1")).result, { data: "0102030405060708090a0b0c0d0e0f1011121314" });
  assert.deepEqual(reader.sent, [request(0x12)]);
});

test("the data block is written from hex through the older command set; 19 bytes are refused unsent", async () => {
  const reader = new FakeReader();
  const { core } = await openPage([reader]);
  const block = Array.from({ length: 20 }, (_, i) => 0xa0 + i);
  assert.equal((await core.writeData("webhid:1", "a0a1a2a3a4 a5a6a7a8a9aaabacadaeafb0b1b2b3")).ok, true);
  assert.deepEqual(reader.settings.block, block);
  assert.deepEqual(reader.sent, [request(0x11, block)]);
  const refused = await core.writeData("webhid:1", "a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2");
  assert.deepEqual(refused, { ok: false, problem: "bad_input", message: "the data block: 19 bytes given; it takes exactly 20" });
  assert.equal(reader.sent.length, 1);
});

test("with two readers the commands go to the chosen one, numbered as every program numbers them", async () => {
  const first = new FakeReader();
  const second = new FakeReader();
  const { core } = await openPage([first, second]);
  assert.deepEqual((await core.list()).readers.map((r) => [r.position, r.path]), [[1, "webhid:1"], [2, "webhid:2"]]);
  await core.choose("webhid:2");
  await core.setMode(1);
  assert.deepEqual([first.settings.mode, second.settings.mode], [3, 1]);
  assert.deepEqual(first.sent, []);
});

test("readers plugged in and pulled out reach the core as hotplug, in order", async () => {
  const first = new FakeReader();
  const { core, hid } = await openPage([first]);
  assert.deepEqual(await core.hotplug(), []);
  hid.plug(new FakeReader());
  hid.pull(first);
  assert.deepEqual(await core.hotplug(), [{ kind: "added", path: "webhid:2" }, { kind: "removed", path: "webhid:1" }]);
  assert.deepEqual(await core.hotplug(), []);
  assert.deepEqual((await core.list()).readers.map((r) => r.path), ["webhid:2"]);
});

test("a reader pulled out midway fails the rest of the press, then Connect Fail", async () => {
  const reader = new FakeReader();
  const { core, said, tick, hid } = await openPage([reader]);
  await tick("A", "MFD");
  const send = reader.sendFeatureReport.bind(reader);
  reader.sendFeatureReport = async (id, data) => {
    await send(id, data);
    hid.pull(reader);
  };
  await core.setIdAndIc();
  assert.deepEqual(said, [`log: ${STAMP}HF DownLoad Fail!`, `log: ${STAMP}LF DownLoad Fail!`]);
  await core.setIdAndIc();
  assert.equal(said.at(-1), "message: Connect Fail");
});

test("answers handed without the report id (as on other systems) read the same", async () => {
  const reader = new FakeReader({ idFirst: false });
  const { core } = await openPage([reader]);
  assert.equal((await core.show("webhid:1")).result.version, "VR-1.0.0");
});
