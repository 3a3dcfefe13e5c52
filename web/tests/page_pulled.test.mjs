// A reader pulled out in the middle of a press, in headless Chromium under
// reader-sim --readers 1 --unplug-after 7: the page reads back what the
// reader holds on connecting (six requests), Set ID/IC(4UID) writes the
// 4UID list (the seventh), and the reader leaves as the ID list goes out.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";

import { logCount, logLines, press, startBrowser, tick } from "./browser.mjs";

let browser;
let page;

before(async () => {
  browser = await startBrowser(process.env.CORVANE_SITE);
  page = await browser.open();
});

after(async () => {
  await browser?.close();
});

test("the press goes on with the window's failure line for the list not written, and the page stays usable", async () => {
  assert.match(await page.$eval("#reader-holds", (held) => held.textContent), /^firmware: VR-1.0.0$/m);
  await tick(page, "A", "MFD");
  await press(page, "Set ID/IC(4UID)");
  await logCount(page, 2);
  assert.deepEqual(await logLines(page), ["stamp-> HF DownLoad Success!", "stamp->LF DownLoad Fail!"]);
  await press(page, "Clear");
  await page.waitForFunction(() => document.getElementById("log").textContent === "");
  assert.deepEqual(page.errors, []);
});
