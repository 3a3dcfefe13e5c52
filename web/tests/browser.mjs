// What the page tests run on: the page's folder served on 127.0.0.1 by a
// static server of their own, Debian's chromium headless with the virtual
// readers granted to that origin by a managed policy (the device chooser
// cannot be answered headless), and corvanectl to read what a reader holds.
import { createServer } from "node:http";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync, appendFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { extname, join, normalize } from "node:path";
import puppeteer from "puppeteer-core";

export const POLICY_DIR = "/etc/chromium/policies/managed";
const TYPES = { ".html": "text/html", ".css": "text/css", ".mjs": "text/javascript", ".wasm": "application/wasm" };

function serve(site) {
  const server = createServer((request, response) => {
    const path = new URL(request.url, "http://localhost").pathname;
    const file = normalize(join(site, path === "/" ? "index.html" : path));
    try {
      if (!file.startsWith(site)) throw new Error("outside the site");
      const body = readFileSync(file);
      response.writeHead(200, { "Content-Type": TYPES[extname(file)] ?? "application/octet-stream" });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// The browser's requestDevice, which would open the chooser, answered with
// the granted devices its filters admit; the rest is the browser's own.
function grantedChooser() {
  HID.prototype.requestDevice = async function requestDevice({ filters }) {
    const admits = (device, f) =>
      (f.vendorId === undefined || f.vendorId === device.vendorId) &&
      (f.productId === undefined || f.productId === device.productId);
    return (await this.getDevices()).filter((device) => filters.some((f) => admits(device, f)));
  };
}

export async function startBrowser(site) {
  const server = await serve(site);
  const origin = `http://127.0.0.1:${server.address().port}`;
  const policy = join(POLICY_DIR, `corvane-page-tests-${server.address().port}.json`);
  writeFileSync(policy, JSON.stringify({
    WebHidAllowDevicesForUrls: [{ devices: [{ vendor_id: 0xffff, product_id: 0x0035 }], urls: [origin] }],
  }));
  const profile = mkdtempSync(join(tmpdir(), "corvane-page-"));
  const args = [`--user-data-dir=${profile}`, "--no-first-run"];
  if (process.getuid?.() === 0) args.push("--no-sandbox"); // Chromium's sandbox refuses root
  const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium", headless: true, args });
  return {
    origin,
    browser,
    async open({ width = 1280, height = 900 } = {}) {
      const page = await browser.newPage();
      page.errors = [];
      page.on("pageerror", (error) => page.errors.push(error.message));
      page.on("console", (message) => message.type() === "error" && page.errors.push(message.text()));
      await page.setViewport({ width, height });
      await page.evaluateOnNewDocument(grantedChooser);
      await page.goto(origin);
      await page.waitForSelector("body[data-readers-read]");
      return page;
    },
    async close() {
      await browser.close();
      server.close();
      rmSync(policy, { force: true });
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// corvanectl's JSON answer on reader N (as corvanectl list numbers them).
export function corvanectl(position, ...command) {
  return JSON.parse(execFileSync(process.env.CORVANECTL, ["--reader", String(position), ...command, "--json"], { encoding: "utf8" }));
}

// What reader N holds.
export function holds(position) {
  return corvanectl(position, "show");
}

// A line for reader-sim's control FIFO: "plug", "pull 2".
export function control(line) {
  appendFileSync(process.env.READER_CONTROL, `${line}\n`);
}

// The log's lines without their stamps, after checking each stamp's shape.
export async function logLines(page) {
  const text = await page.$eval("#log", (log) => log.textContent);
  return text.split("\n").filter(Boolean).map((line) => {
    const stamped = /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}->(.*)$/.exec(line);
    return stamped ? `stamp->${stamped[1]}` : line;
  });
}

// Waits until the log holds `count` lines.
export async function logCount(page, count) {
  await page.waitForFunction((n) => document.getElementById("log").textContent.split("\n").filter(Boolean).length >= n, {}, count);
}

export async function tick(page, ...captions) {
  for (const caption of captions) {
    const box = await page.waitForSelector(`xpath/.//fieldset//label[normalize-space(.)="${caption}"]/input`);
    await box.click();
  }
}

export async function press(page, caption) {
  const [button] = await page.$$(`xpath/.//button[normalize-space(.)="${caption}"]`);
  if (!button) throw new Error(`no button captioned ${caption}`);
  await button.click();
}
