// Raw key events come to the client that selected them on the root window, before the key
// event the focus window gets, on the same connection: heard in one filter, they keep the
// server's order, which a connection of their own on a thread would not.
#include "key_sources.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>
#include <cstring>

namespace quarvel::ui {
namespace {

constexpr std::uint32_t kBackSpace = 0xFF08;    // XK_BackSpace
constexpr std::uint32_t kDelete = 0xFFFF;       // XK_Delete
constexpr std::uint32_t kKpDelete = 0xFF9F;     // XK_KP_Delete
constexpr std::uint32_t kKp0 = 0xFFB0;          // XK_KP_0, XK_KP_9 nine after
constexpr std::uint32_t kKpFirst = 0xFFAA;      // XK_KP_Multiply, the keypad's first mark
constexpr std::uint32_t kKpLast = 0xFFBD;       // XK_KP_Equal
constexpr std::uint32_t kMetaL = 0xFFE7;        // XK_Meta_L; Meta, Alt, Super, Hyper up to 0xFFEE
constexpr std::uint32_t kHyperR = 0xFFEE;       // XK_Hyper_R
constexpr std::uint32_t kControlL = 0xFFE3;     // XK_Control_L
constexpr std::uint32_t kControlR = 0xFFE4;     // XK_Control_R
constexpr std::uint32_t kFunctionKeys = 0xFE00; // keypad, modifiers, dead keys and the like above

/** What the key of this keysym (its first level) is to an input method. */
core::KeyRole roleOf(xcb_keysym_t keysym)
{
    if (keysym == kBackSpace || keysym == kDelete || keysym == kKpDelete)
        return core::KeyRole::Erasing;
    if ((keysym >= '0' && keysym <= '9') || (keysym >= kKp0 && keysym <= kKp0 + 9))
        return core::KeyRole::Selecting;
    if (keysym == kControlL || keysym == kControlR || (keysym >= kMetaL && keysym <= kHyperR))
        return core::KeyRole::Chording;
    if (keysym >= kKpFirst && keysym <= kKpLast)
        return core::KeyRole::Composing;
    // Latin letters and marks, and the letters of every other script's keysyms and Unicode's.
    if (keysym > ' ' && keysym < kFunctionKeys)
        return core::KeyRole::Composing;
    if (keysym > 0x1000000) // a Unicode keysym
        return core::KeyRole::Composing;
    return core::KeyRole::Other;
}

constexpr std::uint8_t kSendEvent = 0x80;

xcb_connection_t* applicationConnection()
{
    const auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace

KeySources::KeySources(xcb_connection_t* connection, bool devicesVisible)
    : m_connection(connection), m_ledger(devicesVisible)
{
}

KeySources::~KeySources()
{
    if (m_connection && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

std::unique_ptr<KeySources> KeySources::withDevices(std::uint8_t xinputOpcode,
                                                    std::map<int, core::KeyDevice> devices)
{
    std::unique_ptr<KeySources> sources(new KeySources(nullptr, true));
    sources->m_xinput = xinputOpcode;
    for (const auto& [id, device] : devices) {
        if (id < 0 || id > 0xFFFF)
            continue;
        if (sources->m_devices.size() <= static_cast<std::size_t>(id))
            sources->m_devices.resize(static_cast<std::size_t>(id) + 1);
        sources->m_devices[static_cast<std::size_t>(id)] =
            static_cast<std::uint8_t>(1 + static_cast<unsigned>(device));
    }
    sources->m_mapStale = false;
    return sources;
}

std::unique_ptr<KeySources> KeySources::listen()
{
    xcb_connection_t* connection = applicationConnection();
    if (!connection)
        return std::unique_ptr<KeySources>(new KeySources(nullptr, false));
    const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(connection, &xcb_input_id);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!xinput || !xinput->present || !screen)
        return std::unique_ptr<KeySources>(new KeySources(nullptr, false));
    // On the master devices: Qt selects on the root window for all devices, and a selection
    // for the same devices would replace its own.
    struct
    {
        xcb_input_event_mask_t header;
        std::uint32_t mask;
    } rawKeys{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
              XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE};
    const xcb_void_cookie_t selected =
        xcb_input_xi_select_events_checked(connection, screen->root, 1, &rawKeys.header);
    if (xcb_generic_error_t* error = xcb_request_check(connection, selected)) {
        std::free(error);
        return std::unique_ptr<KeySources>(new KeySources(nullptr, false));
    }
    std::unique_ptr<KeySources> sources(new KeySources(connection, true));
    sources->m_xinput = xinput->major_opcode;
    sources->readDevices();
    QCoreApplication::instance()->installNativeEventFilter(sources.get());
    return sources;
}

void KeySources::readDevices()
{
    m_devices.clear();
    if (!m_connection)
        return;
    xcb_input_xi_query_device_reply_t* reply = xcb_input_xi_query_device_reply(
        m_connection, xcb_input_xi_query_device(m_connection, XCB_INPUT_DEVICE_ALL), nullptr);
    if (!reply)
        return;
    for (auto it = xcb_input_xi_query_device_infos_iterator(reply); it.rem;
         xcb_input_xi_device_info_next(&it)) {
        const xcb_input_xi_device_info_t* info = it.data;
        if (info->type != XCB_INPUT_DEVICE_TYPE_SLAVE_KEYBOARD &&
            info->type != XCB_INPUT_DEVICE_TYPE_FLOATING_SLAVE)
            continue;
        const QByteArray name(xcb_input_xi_device_info_name(info),
                              xcb_input_xi_device_info_name_length(info));
        const core::KeyDevice device =
            name.contains(" XTEST ") ? core::KeyDevice::Xtest : core::KeyDevice::Keyboard;
        if (m_devices.size() <= info->deviceid)
            m_devices.resize(info->deviceid + 1u);
        m_devices[info->deviceid] = static_cast<std::uint8_t>(1 + static_cast<unsigned>(device));
    }
    std::free(reply);
}

void KeySources::readKeyboardMap()
{
    m_mapStale = false;
    // Without the map every key may compose: no commit is refused for want of a map.
    m_roles.fill(core::KeyRole::Composing);
    if (!m_connection)
        return;
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* reply =
        xcb_get_keyboard_mapping_reply(m_connection,
                                       xcb_get_keyboard_mapping(m_connection, setup->min_keycode,
                                                                static_cast<std::uint8_t>(count)),
                                       nullptr);
    if (!reply)
        return;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply);
    const int perKeycode = reply->keysyms_per_keycode;
    const int length = xcb_get_keyboard_mapping_keysyms_length(reply);
    for (int key = 0; key < count && perKeycode > 0; ++key) {
        if ((key + 1) * perKeycode > length)
            break;
        const xcb_keysym_t keysym = keysyms[key * perKeycode];
        m_roles[static_cast<std::size_t>(setup->min_keycode + key)] = roleOf(keysym);
    }
    std::free(reply);
}

bool KeySources::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    return hear(message);
}

bool KeySources::hear(const void* message)
{
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t type = event->response_type & ~kSendEvent;
    switch (type) {
    case XCB_KEY_PRESS: {
        const auto* key = static_cast<const xcb_key_press_event_t*>(message);
        m_ledger.keyReached(key->time, key->detail, (event->response_type & kSendEvent) != 0);
        return false; // Qt handles it as ever; the typing box asks for its stamp
    }
    case XCB_MAPPING_NOTIFY:
        if (static_cast<const xcb_mapping_notify_event_t*>(message)->request ==
            XCB_MAPPING_KEYBOARD)
            m_mapStale = true;
        return false;
    case XCB_GE_GENERIC:
        break;
    default:
        return false;
    }
    const auto* generic = static_cast<const xcb_ge_generic_event_t*>(message);
    if (generic->extension != m_xinput || m_xinput == 0)
        return false;
    if (generic->event_type == XCB_INPUT_HIERARCHY) {
        readDevices();
        return false; // Qt follows the devices too
    }
    if (generic->event_type != XCB_INPUT_RAW_KEY_PRESS &&
        generic->event_type != XCB_INPUT_RAW_KEY_RELEASE)
        return false;
    const auto* raw = static_cast<const xcb_input_raw_key_press_event_t*>(message);
    const auto keycode = static_cast<std::uint8_t>(raw->detail);
    if (generic->event_type == XCB_INPUT_RAW_KEY_RELEASE) {
        m_ledger.deviceReleased(keycode);
        return true;
    }
    if (raw->sourceid >= m_devices.size() || m_devices[raw->sourceid] == 0)
        readDevices(); // a device plugged in since
    if (m_mapStale)
        readKeyboardMap();
    const std::uint8_t known = raw->sourceid < m_devices.size() ? m_devices[raw->sourceid] : 0;
    // A device the server does not list is no keyboard anyone can be seen to press.
    const core::KeyDevice device = known == 1 + static_cast<unsigned>(core::KeyDevice::Keyboard)
                                       ? core::KeyDevice::Keyboard
                                       : core::KeyDevice::Xtest;
    m_ledger.devicePressed(keycode, device, m_roles[keycode]);
    return true;
}

} // namespace quarvel::ui
