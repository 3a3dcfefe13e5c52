// A reader as WebHID shows it, for the core's tests in node: one HIDDevice
// with the reader's vendor collection (feature report 1, 32 bytes), which
// keeps its settings and answers the last request as the reader does. Its
// frames are written out here byte by byte, apart from the core's code.

const START = 0xa5;
const END = 0x5a;

function frame(code, payload) {
  let check = code ^ payload.length;
  for (const b of payload) check ^= b;
  return [START, code, payload.length, ...payload, check, END];
}

export class FakeReader {
  // idFirst: the browser hands answers with the report id first (Linux);
  // otherwise the 32 data bytes alone (as on other systems).
  constructor({ version = "VR-1.0.0", idFirst = true } = {}) {
    this.vendorId = 0xffff;
    this.productId = 0x0035;
    this.productName = "RFID reader";
    this.collections = [
      { usagePage: 0xff00, usage: 1, featureReports: [{ reportId: 1, items: [{ reportSize: 8, reportCount: 32 }] }] },
    ];
    this.opened = false;
    this.idFirst = idFirst;
    this.unplugged = false;
    this.settings = { id: [1], ic: [1], ic7: [1], enter: 0, mode: 3, block: new Array(20).fill(0), version };
    this.sent = []; // [reportId, ...data] of every report written
    this.report = new Array(33).fill(0); // the answer as hidraw reads it, from the id's place on
  }

  async open() {
    if (this.unplugged) throw new DOMException("Failed to open the device.", "NotFoundError");
    this.opened = true;
  }

  async close() {
    this.opened = false;
  }

  async sendFeatureReport(reportId, data) {
    if (this.unplugged || !this.opened) throw new DOMException("Failed to write the feature report.", "NotAllowedError");
    const bytes = [...new Uint8Array(data.buffer ?? data, data.byteOffset ?? 0, data.byteLength ?? data.length)];
    this.sent.push([reportId, ...bytes]);
    if (reportId !== 1 || bytes.length !== 32) throw new DOMException("Failed to write the feature report.", "NotAllowedError");
    const [start, code, length] = bytes;
    if (start === START) this.#answer(code, bytes.slice(3, 3 + length));
  }

  async receiveFeatureReport(reportId) {
    if (this.unplugged || !this.opened) throw new DOMException("Failed to receive the feature report.", "NotAllowedError");
    const data = this.idFirst ? this.report : this.report.slice(1);
    return new DataView(new Uint8Array(data).buffer);
  }

  // Newer set answers follow the report id; the older set's start at its place.
  #answer(code, payload) {
    const s = this.settings;
    const ack = (apply) => {
      apply();
      return frame(code + 0x80, [0]);
    };
    const newer = {
      0x01: () => frame(0x81, [...s.version].map((c) => c.charCodeAt(0))),
      0x02: () => ack(() => (s.ic = payload)),
      0x03: () => frame(0x83, s.ic),
      0x04: () => ack(() => (s.ic7 = payload)),
      0x05: () => frame(0x85, s.ic7),
      0x06: () => ack(() => (s.enter = payload[0])),
      0x07: () => frame(0x87, [s.enter]),
      0x08: () => ack(() => (s.id = payload)),
      0x09: () => frame(0x89, s.id),
      0x0a: () => ack(() => (s.mode = payload[0])),
      0x0b: () => frame(0x8b, [s.mode]),
    };
    const padded = (bytes) => [...bytes, ...new Array(33).fill(0)].slice(0, 33);
    if (code === 0x12) this.report = padded(frame(0x92, s.block));
    else if (code === 0x11) {
      s.block = payload;
      this.report = padded(frame(0x91, []));
    }
    else if (newer[code]) this.report = padded([1, ...newer[code]()]);
    else this.report = padded([]);
  }
}

// navigator.hid as the page uses it, over the given devices.
export class FakeHid extends EventTarget {
  constructor(devices = []) {
    super();
    this.devices = devices;
  }
  async getDevices() {
    return this.devices;
  }
  async requestDevice() {
    return this.devices;
  }
  plug(device) {
    this.devices.push(device);
    this.dispatchEvent(Object.assign(new Event("connect"), { device }));
  }
  pull(device) {
    device.unplugged = true;
    this.devices = this.devices.filter((d) => d !== device);
    this.dispatchEvent(Object.assign(new Event("disconnect"), { device }));
  }
}

// Virtual time: a wait passes at once and moves the clock on by its length.
export class VirtualClock {
  constructor(wallStart) {
    this.elapsed = 0;
    this.wallStart = wallStart;
  }
  now() {
    return this.elapsed;
  }
  wallClock() {
    return this.wallStart + this.elapsed;
  }
  async sleep(milliseconds) {
    this.elapsed += milliseconds;
  }
}
