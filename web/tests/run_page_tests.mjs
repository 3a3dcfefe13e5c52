// Runs the page's tests in headless Chromium under reader-sim, or says why
// they cannot run here and exits 77 (skipped). Arguments: reader-sim,
// corvanectl, the page's folder, then reader-sim's options (--readers 2
// unless given) and the test files.
import { spawnSync } from "node:child_process";
import { accessSync, constants, existsSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const [readerSim, corvanectl, site, ...rest] = process.argv.slice(2);
const simOptions = [];
const tests = [];
for (let i = 0; i < rest.length; ++i) {
  if (rest[i].startsWith("--")) simOptions.push(rest[i], rest[++i]);
  else tests.push(rest[i]);
}
if (!simOptions.includes("--readers")) simOptions.push("--readers", "2");
const here = dirname(fileURLToPath(import.meta.url));
const chromium = process.env.CHROMIUM ?? "/usr/bin/chromium";
const policies = "/etc/chromium/policies/managed";

function skip(reason) {
  console.log(`skipped: ${reason}`);
  process.exit(77);
}

if (!existsSync(chromium)) skip(`${chromium} is not installed (scripts/setup test installs chromium)`);
if (!existsSync(join(here, "node_modules", "puppeteer-core")))
  skip("puppeteer-core is not installed in web/tests (scripts/setup test runs npm ci there)");
if (!existsSync(join(site, "corvane.wasm"))) skip(`the page is not built in ${site}`);
try {
  mkdirSync(policies, { recursive: true });
  accessSync(policies, constants.W_OK);
} catch {
  skip(`${policies} cannot be written: the tests grant the virtual readers to their page by a managed policy there (run as root)`);
}

const fifoDir = mkdtempSync(join(tmpdir(), "corvane-page-control-"));
const fifo = join(fifoDir, "readers");
const run = spawnSync(readerSim, [...simOptions, "--control", fifo, "--",
  process.execPath, "--test", "--test-concurrency=1", ...tests.map((t) => join(here, t))], {
  stdio: "inherit",
  env: { ...process.env, CORVANE_SITE: site, CORVANECTL: corvanectl, READER_CONTROL: fifo, CHROMIUM: chromium },
});
rmSync(fifoDir, { recursive: true, force: true });
process.exit(run.status ?? 1);
