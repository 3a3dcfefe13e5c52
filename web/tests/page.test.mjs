// The page in headless Chromium under reader-sim with two virtual readers:
// the browser's own WebHID opens them, the window's buttons run against
// them, and corvanectl (another program on the same readers) says what
// they hold afterwards.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { control, corvanectl, holds, logCount, logLines, press, startBrowser, tick } from "./browser.mjs";

let browser;
let page;
let chosen; // the reader the page configures, as corvanectl numbers it
let other;

before(async () => {
  browser = await startBrowser(process.env.CORVANE_SITE);
  page = await browser.open();
});

after(async () => {
  await browser?.close();
});

const text = (selector) => page.$eval(selector, (element) => element.textContent);
const selectionList = () => page.$$eval("#selection-list option", (options) => options.map((o) => o.textContent));

test("on connecting the page lists both readers and reads back what the chosen one holds", async () => {
  assert.deepEqual(await page.$$eval("#reader option", (options) => options.map((o) => o.textContent.slice(0, 14))),
    ["reader 1 of 2:", "reader 2 of 2:"]);
  assert.equal(await text("#reader-holds"), [
    "firmware: VR-1.0.0", "ID formats: A", "IC formats (4UID): MFD", "IC formats (7UID): 14H_Forward",
    "prefix: off", "mode: dual"].join("\n"));
  assert.deepEqual(page.errors, []);
});

test("Set ID/IC(4UID) writes the 4UID and the ID lists into the chosen reader, with the window's log lines", async () => {
  await tick(page, "B13", "MFV");
  assert.deepEqual(await selectionList(), ["B13", "MFV"]);
  await press(page, "Set ID/IC(4UID)");
  await logCount(page, 2);
  assert.deepEqual(await logLines(page), ["stamp-> HF DownLoad Success!", "stamp-> LF DownLoad Success!"]);
  const written = [1, 2].filter((n) => {
    const held = holds(n);
    return held.id_formats.join() === "B13" && held.ic_formats.join() === "MFV";
  });
  assert.equal(written.length, 1, "exactly one reader took the lists");
  [chosen] = written;
  other = chosen === 1 ? 2 : 1;
  assert.deepEqual(holds(other).id_formats, ["A"]);
});

test("the 4UID and 7UID groups exclude each other, with the window's status", async () => {
  await tick(page, "14H_Forward");
  assert.equal(await text("#status"), "Error:4UID And 7Uid Cannot be selected at the same time!");
  assert.equal(await page.$eval('xpath/.//label[normalize-space(.)="14H_Forward"]/input', (box) => box.checked), false);
  assert.deepEqual(await selectionList(), ["B13", "MFV"]);
});

test("Set IC(7UID) writes the 7UID list", async () => {
  // With MFV unticked the 7UID group may be chosen; the window maps every
  // row of the list to a 7UID code, so B13 goes too.
  await tick(page, "MFV", "B13", "14H17D_Reverse");
  assert.deepEqual(await selectionList(), ["14H17D_Reverse"]);
  await press(page, "Set IC(7UID)");
  await logCount(page, 3);
  assert.equal((await logLines(page))[2], "stamp->DownLoad Success!");
  assert.deepEqual(holds(chosen).ic7_formats, ["14H17D_Reverse"]);
});

test("Set Mode sets the mode chosen under Frequency Select", async () => {
  await (await page.$('xpath/.//label[normalize-space(.)="Single LF Frequency Mode"]/input')).click();
  await press(page, "Set Mode");
  await logCount(page, 4);
  assert.equal((await logLines(page))[3], "stamp->LF Mode Selected");
  assert.equal(holds(chosen).mode, "lf");
});

test("Set Prefix switches the prefix on and off as Add Prefix is ticked", async () => {
  await press(page, "Set Prefix"); // Add Prefix is ticked when the page opens, as in the window
  await logCount(page, 5);
  assert.equal(holds(chosen).prefix, true);
  await tick(page, "Add Prefix");
  await press(page, "Set Prefix");
  await logCount(page, 6);
  assert.deepEqual((await logLines(page)).slice(4), ["stamp->Add prefix Success!", "stamp->Remove prefix Success!"]);
  assert.equal(holds(chosen).prefix, false);
});

test("Clear empties the selection list and the log; the 7UID group keeps its ticks, as in the window", async () => {
  await press(page, "Clear");
  await page.waitForFunction(() => document.getElementById("log").textContent === "");
  assert.deepEqual(await selectionList(), []);
  assert.deepEqual(await page.$$eval("fieldset .boxes input:checked", (boxes) => boxes.map((b) => b.parentElement.textContent.trim())),
    ["14H17D_Reverse"]);
});

test("a profile file is applied and read back; Save profile writes what the reader holds", async () => {
  const folder = mkdtempSync(join(tmpdir(), "corvane-profile-"));
  const profile = join(folder, "bench.json");
  writeFileSync(profile, JSON.stringify({ id_formats: ["S", "10H"], ic_formats: ["MFL"], mode: "hf", prefix: true }));
  await (await page.$("#load-profile")).uploadFile(profile);
  await page.waitForFunction(() => document.getElementById("profile-outcome").textContent.includes("applied"));
  const held = holds(chosen);
  assert.deepEqual([held.id_formats, held.ic_formats, held.mode, held.prefix], [["S", "10H"], ["MFL"], "hf", true]);
  assert.match(await text("#reader-holds"), /^ID formats: S, 10H$/m);

  const session = await browser.browser.target().createCDPSession();
  await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: folder });
  await press(page, "Save profile");
  const saved = join(folder, "profile.json");
  await page.waitForFunction(() => document.getElementById("profile-outcome").textContent.includes("saved"));
  for (let i = 0; i < 100 && !existsSync(saved); ++i) await new Promise((resolve) => setTimeout(resolve, 50));
  assert.deepEqual(JSON.parse(readFileSync(saved, "utf8")), holds(chosen));
});

test("the data block is written from its hex field and read back into it", async () => {
  const hex = "00112233445566778899aabbccddeeff01020304";
  await page.$eval("#data-block", (field) => (field.value = ""));
  await page.type("#data-block", hex);
  await press(page, "Write data block");
  await page.waitForFunction(() => document.getElementById("data-outcome").textContent === "Data block written.");
  assert.equal(corvanectl(chosen, "data", "read").data, hex);
  await page.$eval("#data-block", (field) => (field.value = ""));
  await press(page, "Read data block");
  await page.waitForFunction(() => document.getElementById("data-outcome").textContent === "Data block read.");
  assert.equal(await page.$eval("#data-block", (field) => field.value), hex);
});

test("with two readers the commands go to the one chosen in the list", async () => {
  await page.select("#reader", await page.$eval("#reader", (select) => select.options[1].value));
  await page.waitForFunction(() => document.getElementById("window").getAttribute("aria-busy") === "false");
  await (await page.$('xpath/.//label[normalize-space(.)="Single LF Frequency Mode"]/input')).click();
  await press(page, "Set Mode");
  await logCount(page, 1);
  assert.equal(holds(other).mode, "lf");
  assert.equal(holds(chosen).mode, "hf");
});

test("a reader pulled out leaves the list; one plugged in joins it", async () => {
  control(`pull VR000${other}`); // by serial: reader-sim numbers them as corvanectl does
  await page.waitForFunction(() => document.querySelectorAll("#reader option").length === 1);
  assert.match(await text("#status"), /^reader 2 of 2: .*: pulled out\.$/); // the one chosen in the list
  assert.match(await page.$eval("#reader option", (o) => o.textContent), /^reader 1 of 1:/);
  control("plug");
  await page.waitForFunction(() => document.querySelectorAll("#reader option").length === 2);
});

test("the page's controls have accessible names and are used from the keyboard", async () => {
  const unnamed = await page.$$eval("button, input, select", (controls) =>
    controls.filter((c) => !c.closest("[hidden]") && !c.labels?.length && !c.getAttribute("aria-label") && !c.textContent.trim())
      .map((c) => c.outerHTML));
  assert.deepEqual(unnamed, []);
  const box = await page.$('xpath/.//label[normalize-space(.)="V"]/input');
  await box.focus();
  await page.keyboard.press("Space");
  await page.waitForFunction(() => document.querySelectorAll("#selection-list option").length === 1);
  await page.focus("#selection-list");
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("Delete");
  await page.waitForFunction(() => document.querySelectorAll("#selection-list option").length === 0);
});

test("the layout fits a 1280-pixel screen with the log beside the list, and a phone's width", async () => {
  const place = () => page.evaluate(() => ({
    scroll: document.documentElement.scrollWidth,
    list: document.getElementById("selection").getBoundingClientRect().left,
    info: document.getElementById("info").getBoundingClientRect().left,
  }));
  const wide = await place();
  assert.ok(wide.scroll <= 1280 && wide.info > wide.list, JSON.stringify(wide));
  await page.setViewport({ width: 390, height: 800 });
  const narrow = await place();
  assert.ok(narrow.scroll <= 390, JSON.stringify(narrow));
  await page.setViewport({ width: 1280, height: 900 });
});

test("without WebHID the page says it needs a Chromium-based browser and the udev rule", async () => {
  const plain = await browser.browser.newPage();
  await plain.evaluateOnNewDocument(() => delete Navigator.prototype.hid);
  const requests = [];
  plain.on("request", (request) => requests.push(request.url()));
  await plain.goto(browser.origin);
  await plain.waitForSelector("body[data-readers-read]");
  const notice = await plain.$eval("#no-webhid", (n) => (n.hidden ? "" : n.textContent.replace(/\s+/g, " ")));
  assert.match(notice, /Chromium-based browser/);
  assert.match(notice, /udev rule of our package/);
  assert.deepEqual(requests.filter((url) => !url.startsWith(`${browser.origin}/`)), []);
  await plain.close();
});
