// Makes docs/web.png: the page on a virtual reader with formats ticked and
// sent. Run as the page tests are run:
//   node web/tests/run_page_tests.mjs build/sim/reader-sim build/cli/corvanectl build-web/web/site take_screenshot.mjs
import { fileURLToPath } from "node:url";

import { logCount, press, startBrowser, tick } from "./browser.mjs";

const browser = await startBrowser(process.env.CORVANE_SITE);
try {
  const page = await browser.open({ width: 1280, height: 900 });
  await tick(page, "A", "B13", "V", "MFD", "8H_Reverse");
  await press(page, "Set ID/IC(4UID)");
  await logCount(page, 2);
  await press(page, "Set Prefix");
  await logCount(page, 3);
  await press(page, "Read back");
  await page.waitForFunction(() => document.getElementById("reader-holds").textContent.includes("B13"));
  await page.screenshot({ path: fileURLToPath(new URL("../../docs/web.png", import.meta.url)) });
} finally {
  await browser.close();
}
