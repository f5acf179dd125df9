#include "UsbScenario.h"

#include "ScenarioJson.h"

#include <nlohmann/json.hpp>
#include <utf8.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>

namespace qcsim::usb
{

using json = nlohmann::json;

namespace
{

using scenario_json::CheckKeys;
using scenario_json::Fail;
using scenario_json::ParseJson;
using scenario_json::ParseUnsigned;
using scenario_json::ToBool;

// JSON integers or texts in decimal or "0x" hexadecimal, parsed without locale.
uint32_t ToU32(const json& v, const std::string& path, uint32_t lo, uint32_t hi)
{
    uint64_t value = 0;
    if (v.is_number_unsigned())
    {
        value = v.get<uint64_t>();
    }
    else if (v.is_number_integer())
    {
        Fail(path, "out of range (" + std::to_string(lo) + " to " + std::to_string(hi) + ")");
    }
    else if (v.is_string())
    {
        const std::string text = v.get<std::string>();
        if (!ParseUnsigned(text, value))
            Fail(path, "not a number: \"" + text + "\"");
    }
    else
    {
        Fail(path, "expected a number");
    }
    if (value < lo || value > hi)
        Fail(path, "out of range (" + std::to_string(lo) + " to " + std::to_string(hi) + ")");
    return static_cast<uint32_t>(value);
}

// A USB string descriptor holds at most 126 UTF-16 units.
std::string ToUsbText(const json& v, const std::string& path)
{
    if (!v.is_string())
        Fail(path, "expected a text");
    const std::string text = v.get<std::string>();
    if (!utf8::is_valid(text.begin(), text.end()))
        Fail(path, "not valid UTF-8");
    std::u16string wide;
    utf8::utf8to16(text.begin(), text.end(), std::back_inserter(wide));
    if (wide.empty() || wide.size() > 126)
        Fail(path, "expected 1 to 126 characters");
    return text;
}

void CheckSerial(const std::string& serial, const std::string& path)
{
    if (serial.empty() || serial.size() > 63)
        Fail(path, "expected 1 to 63 characters");
    for (char c : serial)
    {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
                        c == '_' || c == '.';
        if (!ok)
            Fail(path, "a serial holds letters, digits, '-', '_' and '.' only");
    }
}

std::vector<Function> ToFunctions(const json& v, const std::string& path)
{
    if (!v.is_array() || v.empty() || v.size() > 8)
        Fail(path, "expected a list of 1 to 8 functions");
    std::vector<Function> out;
    for (size_t i = 0; i < v.size(); ++i)
    {
        const std::string item = v[i].is_string() ? v[i].get<std::string>() : std::string();
        if (item == "audio")
            out.push_back(Function::Audio);
        else if (item == "midi")
            out.push_back(Function::Midi);
        else if (item == "dfu")
            out.push_back(Function::Dfu);
        else if (item == "bulk")
            out.push_back(Function::Bulk);
        else if (item == "loader")
            out.push_back(Function::Loader);
        else
            Fail(path + "[" + std::to_string(i) + "]", "expected \"audio\", \"midi\", \"dfu\", \"bulk\" or \"loader\"");
    }
    return out;
}

std::vector<uint8_t> ToByteList(const json& v, const std::string& path, size_t maxCount, uint32_t lo, uint32_t hi)
{
    if (!v.is_array() || v.size() > maxCount)
        Fail(path, "expected a list of at most " + std::to_string(maxCount) + " numbers");
    std::vector<uint8_t> out;
    for (size_t i = 0; i < v.size(); ++i)
        out.push_back(static_cast<uint8_t>(ToU32(v[i], path + "[" + std::to_string(i) + "]", lo, hi)));
    return out;
}

size_t InterfaceCount(const std::vector<Function>& functions)
{
    size_t n = 0;
    for (auto f : functions)
        n += f == Function::Audio ? 3 : 1;
    return n;
}

UnitConfig ParseUnit(const json& v, uint16_t vendorId, size_t ordinal, const std::string& path)
{
    CheckKeys(v, path,
              {"serial",
               "vendor_id",
               "product_id",
               "dfu_product_id",
               "revision",
               "manufacturer",
               "product",
               "dfu_product",
               "mode",
               "interfaces",
               "dfu_interfaces",
               "transfer_size",
               "detach_timeout_ms",
               "dfu_attributes",
               "flash_size",
               "firmware_size",
               "bus",
               "ports",
               "kernel_driver",
               "configured",
               "plugged",
               "bulk_echo",
               "control_latency_ms"});
    UnitConfig u;
    u.vendorId = vendorId;
    char serial[32];
    std::snprintf(serial, sizeof serial, "QL4X24%04zu", (ordinal + 117) % 10000);
    u.serial = serial;
    u.ports = {static_cast<uint8_t>(ordinal % 255 + 1)};
    if (v.contains("serial"))
    {
        if (!v["serial"].is_string())
            Fail(path + ".serial", "expected a text");
        u.serial = v["serial"].get<std::string>();
        CheckSerial(u.serial, path + ".serial");
    }
    if (v.contains("vendor_id"))
        u.vendorId = static_cast<uint16_t>(ToU32(v["vendor_id"], path + ".vendor_id", 0, 0xFFFF));
    if (v.contains("product_id"))
    {
        u.productId = static_cast<uint16_t>(ToU32(v["product_id"], path + ".product_id", 0, 0xFFFF));
        u.dfuProductId = static_cast<uint16_t>(u.productId + 1);
    }
    if (v.contains("dfu_product_id"))
        u.dfuProductId = static_cast<uint16_t>(ToU32(v["dfu_product_id"], path + ".dfu_product_id", 0, 0xFFFF));
    if (v.contains("revision"))
        u.revision = static_cast<uint16_t>(ToU32(v["revision"], path + ".revision", 0, 0xFFFF));
    if (v.contains("manufacturer"))
        u.manufacturer = ToUsbText(v["manufacturer"], path + ".manufacturer");
    if (v.contains("product"))
    {
        u.product = ToUsbText(v["product"], path + ".product");
        u.dfuProduct = u.product + " DFU";
    }
    if (v.contains("dfu_product"))
        u.dfuProduct = ToUsbText(v["dfu_product"], path + ".dfu_product");
    if (v.contains("mode"))
    {
        const json& m = v["mode"];
        if (m == "application")
            u.mode = Mode::Application;
        else if (m == "dfu")
            u.mode = Mode::Dfu;
        else
            Fail(path + ".mode", "expected \"application\" or \"dfu\"");
    }
    if (v.contains("interfaces"))
        u.functions = ToFunctions(v["interfaces"], path + ".interfaces");
    if (v.contains("dfu_interfaces"))
    {
        u.dfuFunctions = ToFunctions(v["dfu_interfaces"], path + ".dfu_interfaces");
        if (std::find(u.dfuFunctions.begin(), u.dfuFunctions.end(), Function::Dfu) == u.dfuFunctions.end())
            Fail(path + ".dfu_interfaces", "a unit in DFU mode needs a \"dfu\" interface");
    }
    if (v.contains("transfer_size"))
        u.transferSize = static_cast<uint16_t>(ToU32(v["transfer_size"], path + ".transfer_size", 1, 0xFFFF));
    if (v.contains("detach_timeout_ms"))
        u.detachTimeoutMs =
            static_cast<uint16_t>(ToU32(v["detach_timeout_ms"], path + ".detach_timeout_ms", 0, 0xFFFF));
    if (v.contains("dfu_attributes"))
        u.dfuAttributes = static_cast<uint8_t>(ToU32(v["dfu_attributes"], path + ".dfu_attributes", 0, 0xFF));
    if (v.contains("flash_size"))
        u.flashSize = ToU32(v["flash_size"], path + ".flash_size", 1, 64u << 20);
    if (v.contains("firmware_size"))
        u.firmwareSize = ToU32(v["firmware_size"], path + ".firmware_size", 0, 64u << 20);
    if (u.firmwareSize > u.flashSize)
        Fail(path + ".firmware_size", "larger than the flash");
    if (v.contains("bus"))
        u.bus = static_cast<uint8_t>(ToU32(v["bus"], path + ".bus", 1, 255));
    if (v.contains("ports"))
    {
        u.ports = ToByteList(v["ports"], path + ".ports", 7, 1, 255);
        if (u.ports.empty())
            Fail(path + ".ports", "expected 1 to 7 ports");
    }
    if (v.contains("kernel_driver"))
    {
        u.kernelDriver = ToByteList(v["kernel_driver"], path + ".kernel_driver", 32, 0, 31);
        const size_t count = std::max(InterfaceCount(u.functions), InterfaceCount(u.dfuFunctions));
        for (uint8_t i : u.kernelDriver)
            if (i >= count)
                Fail(path + ".kernel_driver", "no interface " + std::to_string(i));
    }
    if (v.contains("configured"))
        u.configured = ToBool(v["configured"], path + ".configured");
    if (v.contains("plugged"))
        u.plugged = ToBool(v["plugged"], path + ".plugged");
    if (v.contains("bulk_echo"))
        u.bulkEcho = ToBool(v["bulk_echo"], path + ".bulk_echo");
    if (v.contains("control_latency_ms"))
        u.controlLatencyMs = ToU32(v["control_latency_ms"], path + ".control_latency_ms", 0, 600000);
    return u;
}

} // namespace

UsbScenario DefaultUsbScenario()
{
    UsbScenario s;
    UnitConfig unit;
    unit.serial = "QL4X240117";
    unit.ports = {1};
    s.devices.push_back(unit);
    return s;
}

UsbScenario ParseUsbScenario(std::string_view text)
{
    // The rest of the file belongs to the simulated driver: checked here all the same, so a
    // mistyped key fails whichever simulator reads the file.
    const Scenario base = ParseScenario(text);
    const json root = ParseJson(text);
    UsbScenario s;
    s.vendorId = base.vendorId;
    if (!root.contains("libusb"))
        return s;
    const json& section = root["libusb"];
    CheckKeys(section, "libusb", {"leave_ms", "away_ms", "no_timeout_limit_ms", "devices"});
    if (section.contains("leave_ms"))
        s.leaveMs = ToU32(section["leave_ms"], "libusb.leave_ms", 0, 600000);
    if (section.contains("away_ms"))
        s.awayMs = ToU32(section["away_ms"], "libusb.away_ms", 0, 600000);
    if (section.contains("no_timeout_limit_ms"))
        s.noTimeoutLimitMs = ToU32(section["no_timeout_limit_ms"], "libusb.no_timeout_limit_ms", 1, 3600000);
    if (section.contains("devices"))
    {
        const json& list = section["devices"];
        if (!list.is_array() || list.size() > 64)
            Fail("libusb.devices", "expected a list of at most 64 units");
        std::set<std::string> serials;
        for (size_t i = 0; i < list.size(); ++i)
        {
            const std::string path = "libusb.devices[" + std::to_string(i) + "]";
            s.devices.push_back(ParseUnit(list[i], s.vendorId, i, path));
            if (!serials.insert(s.devices.back().serial).second)
                Fail(path + ".serial", "serial " + s.devices.back().serial + " twice");
        }
    }
    return s;
}

UsbScenario LoadUsbScenarioFile(const std::string& path)
{
    return scenario_json::LoadFile(path, [](const std::string& text) { return ParseUsbScenario(text); });
}

UnitConfig ParseUnitConfig(std::string_view text, uint16_t vendorId, size_t ordinal)
{
    return ParseUnit(ParseJson(text), vendorId, ordinal, "device");
}

} // namespace qcsim::usb
