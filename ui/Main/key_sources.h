// The key presses of the X session with the device each came from, heard beside Qt's events.
#pragma once

#include "core/key_ledger.h"

#include <QAbstractNativeEventFilter>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

struct xcb_connection_t;

namespace quarvel::ui {

/**
 * Hears, on the application's own X connection, every key press and release of the session
 * (XInput 2 raw events on the root window) with the slave device it came from, and every key
 * event that reaches the window, marked where a program sent it (send_event): all in the order
 * the server sent them, into a ledger the typing box pays its changes from. The XTEST devices
 * are those the server names "... XTEST ..."; every other keyboard is a person's.
 */
class KeySources : public QAbstractNativeEventFilter
{
public:
    /**
     * Listens where the application runs on X with XInput 2; elsewhere (Wayland, offscreen)
     * the ledger says that the devices cannot be seen.
     */
    static std::unique_ptr<KeySources> listen();
    /**
     * Hears only the events it is given, XInput's opcode and devices these: for the benchmark
     * and the tests, without an X server.
     */
    static std::unique_ptr<KeySources> withDevices(std::uint8_t xinputOpcode,
                                                   std::map<int, core::KeyDevice> devices);
    ~KeySources() override;

    core::KeyLedger& ledger() { return m_ledger; }
    /** Whether the devices can be told apart here. */
    bool listening() const { return m_ledger.devicesVisible(); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    /** One event of the X connection (an xcb_generic_event_t); true: it was the listener's own. */
    bool hear(const void* event);

private:
    KeySources(xcb_connection_t* connection, bool devicesVisible);
    /** The slave keyboards and which of them are XTEST's, asked of the server anew. */
    void readDevices();
    /** What each key code is to an input method by the keyboard map, asked anew. */
    void readKeyboardMap();

    xcb_connection_t* m_connection;
    std::uint8_t m_xinput = 0; ///< the XInput extension's major opcode
    /** By device id: 0 unknown, else 1 + KeyDevice. */
    std::vector<std::uint8_t> m_devices;
    std::array<core::KeyRole, 256> m_roles{};
    bool m_mapStale = true;
    core::KeyLedger m_ledger;
};

} // namespace quarvel::ui
