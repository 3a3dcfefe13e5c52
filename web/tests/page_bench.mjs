// The page's figures, in one run under reader-sim (as the page tests run):
//   node web/tests/run_page_tests.mjs build/sim/reader-sim build/cli/corvanectl build-web/web/site page_bench.mjs
// - a command from the page against its mandated wait (the reader's 200 ms
//   answer wait; Set Mode adds the window's 1000 ms), Set Prefix and Set
//   Mode pressed in turns, from the press to the log line, as a ratio;
// - the page's files, gzip-compressed, in all (KB);
// - from opening the page to its being ready for a command (ms), each page
//   opened afresh in headless Chromium.
import { test } from "node:test";
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { gzipSync } from "node:zlib";

import { startBrowser } from "./browser.mjs";

const ROUNDS = 10;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Presses the button and waits in the page for the log's next line.
function pressTimed(page, id) {
  return page.evaluate((buttonId) => new Promise((resolve) => {
    const log = document.getElementById("log");
    const start = performance.now();
    new MutationObserver((_, observer) => {
      observer.disconnect();
      resolve(performance.now() - start);
    }).observe(log, { childList: true, characterData: true, subtree: true });
    document.getElementById(buttonId).click();
  }), id);
}

test("the page's figures", async () => {
  const site = process.env.CORVANE_SITE;
  const gzipped = readdirSync(site).reduce((sum, file) => sum + gzipSync(readFileSync(join(site, file)), { level: 9 }).length, 0);

  const browser = await startBrowser(site);
  try {
    const ready = [];
    for (let i = 0; i < 5; ++i) {
      const opened = await browser.open();
      ready.push(await opened.evaluate(() => performance.getEntriesByName("corvane-ready")[0].startTime));
      await opened.close();
    }
    const page = await browser.open();
    const costs = { prefix: [], mode: [] };
    for (let round = 0; round < ROUNDS; ++round) {
      costs.prefix.push(await pressTimed(page, "set-prefix"));
      costs.mode.push(await pressTimed(page, "set-mode"));
    }
    console.log(`Set Prefix: median ${median(costs.prefix).toFixed(1)} ms, ${(median(costs.prefix) / 200).toFixed(3)} x its 200 ms wait`);
    console.log(`Set Mode: median ${median(costs.mode).toFixed(1)} ms, ${(median(costs.mode) / 1200).toFixed(3)} x its 1200 ms wait`);
    console.log(`the page's files: ${(gzipped / 1024).toFixed(1)} KB gzip in all`);
    console.log(`ready for a command: median ${median(ready).toFixed(0)} ms after opening (${ready.map((t) => t.toFixed(0)).join(", ")})`);
  } finally {
    await browser.close();
  }
});
