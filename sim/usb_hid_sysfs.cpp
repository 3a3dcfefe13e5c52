/*
 * Builds the umockdev text for a simulated USB tree: a PCI host controller with its root hub, and
 * below it each HID device with its interfaces and nodes. Nothing is stored between calls. Paths,
 * names and numbers are derived from the device's index through usbHidPaths and the small naming
 * helpers, which is what keeps separately built records pointing at one another. Record gathers
 * the lines of one device, and the two usb...Record functions fill in what the hub and the devices
 * on its ports share. The output is meant to be joined parents first: hostControllerRecords, then
 * usbHidRecords, then keyboardRecords.
 */
#include "usb_hid_sysfs.h"

#include <cstdarg>
#include <cstdio>

namespace sim {
namespace {

// Where the bench's USB bus sits: an xHCI controller on PCI and its root hub.
constexpr char kControllerPath[] = "/devices/pci0000:00/0000:00:14.0";
// The last component of kControllerPath, so the two change together. It also appears in the
// HID_PHYS strings and as the root hub's serial.
constexpr char kControllerName[] = "0000:00:14.0";
constexpr int kBusNumber = 1;
constexpr int kRootHubDeviceNumber = 1;

constexpr int kUsbDeviceMajor = 189;  // /dev/bus/usb/BBB/DDD
// Each bus owns a block of 128 minors, and a device takes the one at its device number minus one
// within the block.
constexpr int kUsbMinorsPerBus = 128;
constexpr int kHidrawMajor = 243;     // dynamic on a machine; any fixed number will do
constexpr int kInputMajor = 13;
// Event minors count up from here by device index: index 2 gets minor 66.
constexpr int kFirstEventMinor = 64;  // event0

constexpr uint16_t kBusUsb = 0x0003;            // HID_ID's and HIDIOCGRAWINFO's bus type
constexpr uint16_t kHidGroupGeneric = 0x0001;   // the group hid-generic binds
constexpr int kInterfaceClassHid = 0x03;
constexpr int kSubclassBoot = 0x01;
constexpr int kProtocolKeyboard = 0x01;
// HID devices of keyboard interfaces are numbered after every feature
// interface's, so those keep the names they have without them.
constexpr int kKeyboardHidNumbers = 0x0100;
// EV_SYN, EV_KEY, EV_MSC, EV_LED and EV_REP: what a USB keyboard reports.
constexpr char kKeyboardEventTypes[] = "120013";
// The keys a USB boot keyboard has (capabilities/key, the lowest last).
constexpr char kKeyboardKeys[] = "1000000000007 ff9f207ac14057ff febeffdfffefffff fffffffffffffffe";
constexpr int kFullSpeedMbps = 12;

// The buffer holds 159 characters and a terminator, and vsnprintf cuts anything longer without an
// error. Callers therefore pass numbers and the short controller name, while text of unknown
// length, such as a serial, is joined as std::string. The format attribute lets the compiler check
// the arguments against the format.
__attribute__((format(printf, 1, 2))) std::string printed(const char* format, ...)
{
    char text[160];
    va_list values;
    va_start(values, format);
    std::vsnprintf(text, sizeof text, format, values);
    va_end(values);
    return text;
}

// Two upper-case digits per byte with no separators, so the bytes 0x05 0x01 become "0501". An
// empty vector gives an empty string.
std::string hex(const std::vector<uint8_t>& bytes)
{
    std::string text;
    for (const uint8_t b : bytes) text += printed("%02X", b);
    return text;
}

// One device record in umockdev's format. Attribute values are written as
// the kernel's files read, with their trailing newline; umockdev unescapes
// A: values, so a backslash in them is escaped.
class Record {
public:
    // The P: line has to open a record, so the constructor writes it. The other methods append one
    // line each and return the record, which makes the order of a call chain the order of the
    // lines.
    explicit Record(const std::string& devpath) : text_("P: " + devpath + "\n") {}
    Record& property(const std::string& key, const std::string& value)
    {
        // E: values go out as they are, with neither the escaping nor the trailing newline that
        // attribute() adds.
        text_ += "E: " + key + "=" + value + "\n";
        return *this;
    }
    Record& attribute(const std::string& key, const std::string& value)
    {
        std::string escaped;
        // Without this, a serial that contains a backslash followed by an n would come back as a
        // line break.
        for (const char c : value) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
        // The literal ends in a backslash and an n, which umockdev turns into the attribute's own
        // trailing newline, and then in a real line break that ends the record line.
        text_ += "A: " + key + "=" + escaped + "\\n\n";
        return *this;
    }
    // The device number file; umockdev reads it back verbatim when the
    // device is removed, so it carries no newline.
    Record& deviceNumber(int major, int minor)
    {
        text_ += printed("A: dev=%d:%d\n", major, minor);
        return *this;
    }
    Record& binary(const std::string& key, const std::vector<uint8_t>& bytes)
    {
        text_ += "H: " + key + "=" + hex(bytes) + "\n";
        return *this;
    }
    Record& link(const std::string& key, const std::string& target)
    {
        text_ += "L: " + key + "=" + target + "\n";
        return *this;
    }
    Record& node(const std::string& name)
    {
        // The name is relative to /dev, for example "hidraw0" or "input/event0".
        text_ += "N: " + name + "\n";
        return *this;
    }
    // The added blank line ends the record, so the texts of several records can simply be
    // concatenated.
    std::string text() const { return text_ + "\n"; }

private:
    std::string text_;
};

std::string rootHubPath()
{
    return std::string(kControllerPath) + printed("/usb%d", kBusNumber);
}

// What a USB device and each of its interfaces carry about the device:
// "vendor/product/release" in lowercase hex without leading zeros.
std::string productProperty(uint16_t vendor, uint16_t product, uint16_t release)
{
    // For example 0x1d6b, 0x0002 and 0x0601 give "1d6b/2/601".
    return printed("%x/%x/%x", vendor, product, release);
}

// The USB device's properties and attributes shared by the root hub and
// the devices on its ports.
Record usbDeviceRecord(const std::string& path, int deviceNumber, const std::string& portPath,
                       uint16_t vendor, uint16_t product, uint16_t release, int deviceClass,
                       int interfaces = 1)
{
    // On bus 1 the root hub, device 1, gets minor 0 and the first device on a port, device 2, gets
    // minor 1.
    const int minor = (kBusNumber - 1) * kUsbMinorsPerBus + deviceNumber - 1;
    Record record(path);
    // The same number appears in several widths, because properties and attribute files format it
    // differently: device 2 is DEVNUM=002 but devnum=2. The interface count is padded with a space
    // to two columns, so one interface reads " 1".
    record.property("MAJOR", std::to_string(kUsbDeviceMajor))
        .property("MINOR", std::to_string(minor))
        .property("DEVNAME", printed("/dev/bus/usb/%03d/%03d", kBusNumber, deviceNumber))
        .property("DEVTYPE", "usb_device")
        .property("DRIVER", "usb")
        .property("PRODUCT", productProperty(vendor, product, release))
        .property("TYPE", printed("%d/0/0", deviceClass))
        .property("BUSNUM", printed("%03d", kBusNumber))
        .property("DEVNUM", printed("%03d", deviceNumber))
        .property("SUBSYSTEM", "usb")
        // usbfs is not mocked: the device number is known, no node is made.
        .deviceNumber(kUsbDeviceMajor, minor)
        .attribute("idVendor", printed("%04x", vendor))
        .attribute("idProduct", printed("%04x", product))
        .attribute("bcdDevice", printed("%04x", release))
        .attribute("bDeviceClass", printed("%02x", deviceClass))
        .attribute("bDeviceSubClass", "00")
        .attribute("bDeviceProtocol", "00")
        .attribute("bNumConfigurations", "1")
        .attribute("bConfigurationValue", "1")
        .attribute("bNumInterfaces", printed("%2d", interfaces))
        .attribute("bmAttributes", "a0")
        .attribute("bMaxPower", "100mA")
        .attribute("busnum", std::to_string(kBusNumber))
        .attribute("devnum", std::to_string(deviceNumber))
        .attribute("devpath", portPath)
        .attribute("speed", std::to_string(kFullSpeedMbps))
        .attribute("version", " 2.00")
        .attribute("authorized", "1");
    return record;
}

// The defaults describe interface 0 with subclass and protocol zero, which suits the hub's
// interface and the feature interface. The keyboard interface passes its own three values. The
// number given here must match the digit after the last dot in the path.
Record usbInterfaceRecord(const std::string& path, uint16_t vendor, uint16_t product,
                          uint16_t release, int interfaceClass, const std::string& driver,
                          int number = 0, int subclass = 0, int protocol = 0)
{
    // Ids are upper-case hex here, unlike in PRODUCT. The keyboard interface's alias ends in
    // "ic03isc01ip01in01": class, subclass, protocol and interface number.
    const std::string modalias =
        printed("usb:v%04Xp%04Xd%04Xdc00dsc00dp00ic%02Xisc%02Xip%02Xin%02X", vendor, product,
                release, interfaceClass, subclass, protocol, number);
    Record record(path);
    record.property("DEVTYPE", "usb_interface")
        .property("DRIVER", driver)
        .property("PRODUCT", productProperty(vendor, product, release))
        .property("TYPE", "0/0/0")
        .property("INTERFACE", printed("%d/%d/%d", interfaceClass, subclass, protocol))
        .property("MODALIAS", modalias)
        .property("SUBSYSTEM", "usb")
        .attribute("bInterfaceNumber", printed("%02x", number))
        .attribute("bAlternateSetting", " 0")
        .attribute("bInterfaceClass", printed("%02x", interfaceClass))
        .attribute("bInterfaceSubClass", printed("%02x", subclass))
        .attribute("bInterfaceProtocol", printed("%02x", protocol))
        .attribute("bNumEndpoints", "01")
        .attribute("authorized", "1")
        .attribute("modalias", modalias);
    return record;
}

// The kernel numbers HID devices as they come, from 1.
std::string hidDeviceName(const UsbHidDevice& device, int number)
{
    // The number after the dot is hexadecimal too, so number 10 is written ".000A".
    return printed("%04X:%04X:%04X.%04X", kBusUsb, device.vendorId, device.productId, number);
}

// Names the HID device of the feature interface: index 0 has number 1 and ends in ".0001".
std::string hidDeviceName(const UsbHidDevice& device)
{
    return hidDeviceName(device, device.index + 1);
}

// Index 0 ends in ".0101". Feature interfaces reach at most number 0x7E with the largest index,
// 125, so the two ranges cannot meet.
std::string keyboardHidName(const UsbHidDevice& device)
{
    return hidDeviceName(device, kKeyboardHidNumbers + device.index + 1);
}

std::string hidrawName(int index)
{
    return printed("hidraw%d", index);
}

}  // namespace

// The one place where paths are put together; both record builders call it, so a layout change
// here reaches the records and their parents alike. Index 0 gives "usb1/1-1", then "1-1:1.0" (bus,
// port, configuration, interface), then the HID device's name, then "hidraw/hidraw0".
UsbHidPaths usbHidPaths(const UsbHidDevice& device)
{
    const int port = device.index + 1;
    UsbHidPaths paths;
    paths.usbDevice = rootHubPath() + printed("/%d-%d", kBusNumber, port);
    paths.usbInterface = paths.usbDevice + printed("/%d-%d:1.0", kBusNumber, port);
    paths.hidDevice = paths.usbInterface + "/" + hidDeviceName(device);
    paths.hidraw = paths.hidDevice + "/hidraw/" + hidrawName(device.index);
    // The keyboard interface is a sibling of the feature interface: its path extends usbDevice,
    // not usbInterface. Without a keyboard these four strings stay empty.
    if (device.keyboard) {
        paths.keyboardInterface = paths.usbDevice + printed("/%d-%d:1.1", kBusNumber, port);
        paths.keyboardHid = paths.keyboardInterface + "/" + keyboardHidName(device);
        paths.input = paths.keyboardHid + printed("/input/input%d", device.index);
        paths.event = paths.input + printed("/event%d", device.index);
    }
    return paths;
}

std::string hostControllerRecords()
{
    constexpr uint16_t kRootHubVendor = 0x1d6b, kRootHubProduct = 0x0002, kRootHubRelease = 0x0601;
    constexpr int kHubClass = 0x09;
    // The PCI ids are repeated in several notations that have to agree: PCI_ID "1B36:000D",
    // eight-digit fields in MODALIAS, and 0x-prefixed lower case in the attribute files. Class
    // 0x0c0330 is likewise split into bc0C, sc03 and i30.
    Record controller(kControllerPath);
    controller.property("DRIVER", "xhci_hcd")
        .property("PCI_CLASS", "C0330")
        .property("PCI_ID", "1B36:000D")
        .property("PCI_SUBSYS_ID", "1AF4:1100")
        .property("PCI_SLOT_NAME", kControllerName)
        .property("MODALIAS", "pci:v00001B36d0000000Dsv00001AF4sd00001100bc0Csc03i30")
        .property("SUBSYSTEM", "pci")
        .attribute("vendor", "0x1b36")
        .attribute("device", "0x000d")
        .attribute("class", "0x0c0330");

    // The hub sits on no port, so its devpath is "0", while devices on ports use their port
    // number.
    Record hub = usbDeviceRecord(rootHubPath(), kRootHubDeviceNumber, "0", kRootHubVendor,
                                 kRootHubProduct, kRootHubRelease, kHubClass);
    hub.attribute("manufacturer", "Linux 6.1.0 xhci-hcd")
        .attribute("product", "xHCI Host Controller")
        .attribute("serial", kControllerName)
        .attribute("maxchild", "127");
    // Port 0 in "1-0:1.0" marks the hub's own interface and cannot clash with a device, whose
    // ports start at 1.
    const Record hubInterface =
        usbInterfaceRecord(rootHubPath() + printed("/%d-0:1.0", kBusNumber), kRootHubVendor,
                           kRootHubProduct, kRootHubRelease, kHubClass, "hub");
    return controller.text() + hub.text() + hubInterface.text();
}

std::string usbHidRecords(const UsbHidDevice& device)
{
    // Ports count from 1, and device number 1 belongs to the root hub, so index 0 is device 2 on
    // port 1.
    const int port = device.index + 1;
    const int deviceNumber = device.index + 2;
    const UsbHidPaths paths = usbHidPaths(device);
    const std::string node = hidrawName(device.index);

    // Device class 0 leaves the class to the interfaces. The interface count already includes the
    // keyboard, so for such a device keyboardRecords has to be added for the tree to match it.
    Record usb = usbDeviceRecord(paths.usbDevice, deviceNumber, std::to_string(port),
                                 device.vendorId, device.productId, device.releaseNumber, 0,
                                 device.keyboard ? 2 : 1);
    // A device without a serial number string has no serial file at all, rather than an empty one.
    // HID_UNIQ below is still written, with an empty value.
    if (!device.serial.empty()) usb.attribute("serial", device.serial);
    usb.attribute("maxchild", "0");

    const Record interface = usbInterfaceRecord(paths.usbInterface, device.vendorId,
                                                device.productId, device.releaseNumber,
                                                kInterfaceClassHid, "usbhid");

    // usbhid names a device without manufacturer and product strings by its
    // ids, calls its physical place "usb-<controller>-<port>/input<interface>"
    // and takes its serial number string, if any, as its unique id.
    const std::string modalias = printed("hid:b%04Xg%04Xv%08Xp%08X", kBusUsb, kHidGroupGeneric,
                                         device.vendorId, device.productId);
    // HID_ID pads vendor and product to eight digits, while the device's directory name uses four:
    // vendor 0x1234 is "00001234" here and "1234" in the path.
    Record hid(paths.hidDevice);
    hid.property("DRIVER", "hid-generic")
        .property("HID_ID", printed("%04X:%08X:%08X", kBusUsb, device.vendorId, device.productId))
        .property("HID_NAME", printed("HID %04x:%04x", device.vendorId, device.productId))
        .property("HID_PHYS", printed("usb-%s-%d/input0", kControllerName, port))
        .property("HID_UNIQ", device.serial)
        .property("MODALIAS", modalias)
        .property("SUBSYSTEM", "hid")
        .binary("report_descriptor", device.reportDescriptor)
        .attribute("country", "00")
        .attribute("modalias", modalias);

    // The link is resolved from the hidraw directory itself: two steps up lead to the HID device,
    // the third to its interface, and the name then leads back down to the HID device. A change in
    // the depth of paths.hidraw needs a matching change in the link.
    Record hidraw(paths.hidraw);
    hidraw.property("MAJOR", std::to_string(kHidrawMajor))
        .property("MINOR", std::to_string(device.index))
        .property("DEVNAME", "/dev/" + node)
        .property("SUBSYSTEM", "hidraw")
        .node(node)
        .deviceNumber(kHidrawMajor, device.index)
        // A class device links to its parent; hidapi reads the HID device's
        // uevent and report descriptor through this link.
        .link("device", "../../../" + hidDeviceName(device));

    return usb.text() + interface.text() + hid.text() + hidraw.text();
}

std::string eventNode(const UsbHidDevice& device)
{
    return printed("/dev/input/event%d", device.index);
}

std::string keyboardRecords(const UsbHidDevice& device)
{
    // An empty string lets a caller append the result for any device without asking first whether
    // it has a keyboard.
    if (!device.keyboard) return {};
    const int port = device.index + 1;
    const UsbHidPaths paths = usbHidPaths(device);
    // Number 1 matches the ":1.1" in the path and the "input1" in the physical place below.
    const Record interface = usbInterfaceRecord(
        paths.keyboardInterface, device.vendorId, device.productId, device.releaseNumber,
        kInterfaceClassHid, "usbhid", 1, kSubclassBoot, kProtocolKeyboard);

    const std::string name = printed("HID %04x:%04x", device.vendorId, device.productId);
    const std::string phys = printed("usb-%s-%d/input1", kControllerName, port);
    const std::string modalias = printed("hid:b%04Xg%04Xv%08Xp%08X", kBusUsb, kHidGroupGeneric,
                                         device.vendorId, device.productId);
    // This HID record has no report descriptor, and no hidraw record follows it; the input device
    // hangs below it instead.
    Record hid(paths.keyboardHid);
    hid.property("DRIVER", "hid-generic")
        .property("HID_ID", printed("%04X:%08X:%08X", kBusUsb, device.vendorId, device.productId))
        .property("HID_NAME", name)
        .property("HID_PHYS", phys)
        .property("HID_UNIQ", device.serial)
        .property("MODALIAS", modalias)
        .property("SUBSYSTEM", "hid")
        .attribute("country", "00")
        .attribute("modalias", modalias);

    // Bus, vendor, product and release in hex without leading zeros, so release 0x0100 ends the
    // string as "100".
    const std::string product = printed("%x/%x/%x/%x", kBusUsb, device.vendorId, device.productId,
                                        device.releaseNumber);
    Record input(paths.input);
    // The uevent properties NAME, PHYS and UNIQ carry literal double quotes, while the attribute
    // files hold the same text without them.
    input.property("PRODUCT", product)
        .property("NAME", "\"" + name + "\"")
        .property("PHYS", "\"" + phys + "\"")
        .property("UNIQ", "\"" + device.serial + "\"")
        .property("EV", kKeyboardEventTypes)
        .property("SUBSYSTEM", "input")
        .attribute("name", name)
        .attribute("phys", phys)
        .attribute("uniq", device.serial)
        .attribute("capabilities/ev", kKeyboardEventTypes)
        .attribute("capabilities/key", kKeyboardKeys);

    const std::string node = eventNode(device);
    Record event(paths.event);
    // On a running system udev itself adds the ID_INPUT properties; here the record supplies them,
    // so that a search for keyboards by property finds this node. DEVNAME has the full path,
    // whereas the N: line needs it without "/dev/".
    event.property("MAJOR", std::to_string(kInputMajor))
        .property("MINOR", std::to_string(kFirstEventMinor + device.index))
        .property("DEVNAME", node)
        .property("ID_INPUT", "1")
        .property("ID_INPUT_KEYBOARD", "1")
        .property("SUBSYSTEM", "input")
        .node(node.substr(std::string("/dev/").size()))
        .deviceNumber(kInputMajor, kFirstEventMinor + device.index)
        .link("device", printed("../../input%d", device.index));

    return interface.text() + hid.text() + input.text() + event.text();
}

}  // namespace sim
