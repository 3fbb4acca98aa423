#pragma once

// The words of the link between the studio and the phone: UTF-8 text, one JSON object per
// line over TCP. Every command name, message key and error code is named here once; the
// studio's link, its state and screens, and the phone simulator use these names and write
// none of the words themselves. Plain data, no Qt: the phone app shares the vocabulary.

namespace zentile::domain::protocol {

// The value of "cmd": what a message asks for.
namespace command {
// phone -> studio, the first line of a connection: {"cmd":"hello","secret":…,"device":…};
// answered {"ok":true,"name":<studio host>} or {"ok":false,"error":"bad_secret"}.
inline constexpr char kHello[] = "hello";
// studio -> phone, the heartbeat; any JSON object answers it.
inline constexpr char kPing[] = "ping";
// studio -> phone, the user's unlink; not answered.
inline constexpr char kUnlink[] = "unlink";
// studio -> phone, the layer commands; each answered {"ok":true,…} or {"ok":false,"error":…}.
inline constexpr char kListLayers[] = "listLayers";         // -> "layers"
inline constexpr char kGetLayer[] = "getLayer";             // "id" -> "definition"
inline constexpr char kPutLayer[] = "putLayer";             // "definition"
inline constexpr char kDeleteLayer[] = "deleteLayer";       // "id"
inline constexpr char kSetActiveLayer[] = "setActiveLayer"; // "id"
inline constexpr char kSetLayerHidden[] = "setLayerHidden"; // "id", "hidden"
} // namespace command

// The keys of the messages, in both directions.
namespace key {
inline constexpr char kCmd[] = "cmd";
inline constexpr char kOk[] = "ok";       // a reply: true for success, anything else fails
inline constexpr char kError[] = "error"; // a failed reply: one of the codes below or the phone's own
inline constexpr char kSecret[] = "secret";
inline constexpr char kDevice[] = "device"; // the phone's name in its hello; optional
inline constexpr char kName[] = "name";     // the studio's host name in the hello's answer
inline constexpr char kId[] = "id";
inline constexpr char kHidden[] = "hidden";
inline constexpr char kDefinition[] = "definition"; // a layer document
inline constexpr char kLayers[] = "layers";         // the list of layer entries
// The keys of one entry of "layers".
inline constexpr char kDisplayName[] = "displayName";
inline constexpr char kCustom[] = "custom";
} // namespace key

// Error codes: the studio's own failures of a call, and the phone's that the studio knows.
namespace error {
inline constexpr char kNotLinked[] = "not_linked"; // no phone linked, or the link went while the call waited
inline constexpr char kTimeout[] = "timeout";      // no reply in time, or the phone stopped reading
inline constexpr char kLinkClosed[] = "link_closed"; // the phone closed the link while the request was on its way
inline constexpr char kUnknown[] = "unknown";      // a failed reply that names no code
inline constexpr char kBadSecret[] = "bad_secret"; // a refused hello
inline constexpr char kNotFound[] = "not_found";   // the phone has no layer by that id
inline constexpr char kBadLayer[] = "bad_layer";   // the phone cannot read the layer sent
inline constexpr char kBadRequest[] = "bad_request";                   // a request the phone cannot read
inline constexpr char kCannotDeletePreset[] = "cannot_delete_preset"; // a preset as it came cannot go
inline constexpr char kUnknownCommand[] = "unknown_cmd";
} // namespace error

} // namespace zentile::domain::protocol
