// The HID devices the page was granted, as the core's WebHID backend sees
// them (core/platform/web): each HIDDevice gets a device path of its own
// ("webhid:1"), its feature report length is read from its collections,
// and feature reports, waits and the clock are the browser's. The core
// calls these through Module.readerHid; tests give it a fake `hid` and a
// virtual clock.

// What the backend's calls answer besides 0 (webhid_platform.cpp).
export const GONE = 1;
export const ACCESS_DENIED = 2;
export const FAILED = 3;

// The reader's USB ids, as the browser's chooser is filtered.
export const READER_FILTER = { vendorId: 0xffff, productId: 0x0035 };

// Bytes of a report's items, plus its id byte.
function reportLength(report) {
  const bits = report.items.reduce((sum, item) => sum + item.reportSize * item.reportCount, 0);
  return 1 + Math.ceil(bits / 8);
}

// The collection that carries feature reports, and their length.
function featureCollection(device) {
  for (const collection of device.collections ?? []) {
    const reports = collection.featureReports ?? [];
    if (reports.length > 0) return { collection, length: Math.max(...reports.map(reportLength)) };
  }
  return { collection: device.collections?.[0], length: 0 };
}

// The page's clock: time from when it was opened, waits through timers.
export const pageClock = {
  now: () => performance.now(),
  wallClock: () => Date.now(),
  sleep: (milliseconds) => new Promise((resolve) => setTimeout(resolve, milliseconds)),
};

export class HidRegistry {
  // hid: navigator.hid or a fake of it; clock: pageClock or a virtual one;
  // say(kind, text): where the window's log lines and messages go.
  constructor({ hid, clock = pageClock, say = () => {} }) {
    this.hid = hid;
    this.clock = clock;
    this.say = say;
    this.paths = new Map(); // HIDDevice -> path
    this.devices = new Map(); // path -> HIDDevice
    this.events = [];
    this.numbered = 0;
    if (hid?.addEventListener) {
      hid.addEventListener("connect", (event) => this.#hotplug("connect", event.device));
      hid.addEventListener("disconnect", (event) => this.#hotplug("disconnect", event.device));
    }
  }

  // The devices this origin was granted before (no gesture needed).
  async refresh() {
    for (const device of await this.hid.getDevices()) this.add(device);
  }

  // The browser's chooser, filtered to the reader; needs a user gesture.
  async choose() {
    const chosen = await this.hid.requestDevice({ filters: [READER_FILTER] });
    return chosen.map((device) => this.add(device));
  }

  add(device) {
    if (!this.paths.has(device)) {
      const path = `webhid:${++this.numbered}`;
      this.paths.set(device, path);
      this.devices.set(path, device);
    }
    return this.paths.get(device);
  }

  #hotplug(kind, device) {
    const path = kind === "connect" ? this.add(device) : this.paths.get(device);
    if (!path) return;
    if (kind === "disconnect") {
      this.devices.delete(path);
      this.paths.delete(device);
    }
    this.events.push({ kind, path });
    this.onChange?.(kind, path);
  }

  // The backend's calls.
  interfaces() {
    return [...this.devices].map(([path, device]) => {
      const { collection, length } = featureCollection(device);
      return {
        path,
        vendorId: device.vendorId,
        productId: device.productId,
        usagePage: collection?.usagePage ?? 0,
        usage: collection?.usage ?? 0,
        featureReportLength: length,
      };
    });
  }

  async open(path) {
    const device = this.devices.get(path);
    if (!device) return GONE;
    if (device.opened) return 0;
    try {
      await device.open();
      return 0;
    } catch (error) {
      return error?.name === "NotAllowedError" || error?.name === "SecurityError" ? ACCESS_DENIED : FAILED;
    }
  }

  // The device stays open for the next command.
  close() {}

  #failure(path, device) {
    return this.devices.get(path) !== device || !device.opened ? GONE : FAILED;
  }

  // report[0] is the report id; the rest goes out as the report's data.
  async sendFeature(path, report) {
    const device = this.devices.get(path);
    if (!device) return GONE;
    try {
      await device.sendFeatureReport(report[0], report.subarray(1));
      return 0;
    } catch {
      return this.#failure(path, device);
    }
  }

  // The answer to report `reportId`, `length` bytes from the id on. Where
  // the browser hands the data without the id (length - 1 bytes), the id
  // is put first, as hidraw puts it.
  async receiveFeature(path, reportId, length) {
    const device = this.devices.get(path);
    if (!device) return GONE;
    let view;
    try {
      view = await device.receiveFeatureReport(reportId);
    } catch {
      return this.#failure(path, device);
    }
    const data = new Uint8Array(view.buffer, view.byteOffset, view.byteLength);
    const report = new Uint8Array(length);
    if (data.length >= length) {
      report.set(data.subarray(0, length));
    } else {
      report[0] = reportId;
      report.set(data.subarray(0, length - 1), 1);
    }
    return report;
  }

  nextEvent() {
    return this.events.shift() ?? null;
  }

  sleep(milliseconds) {
    return this.clock.sleep(milliseconds);
  }

  now() {
    return this.clock.now();
  }

  wallClock() {
    return this.clock.wallClock();
  }
}
