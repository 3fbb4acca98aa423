/*
 * Holds the layers a new simulator starts with as JSON texts and parses them into Layer values.
 * PhoneSimulator's constructor calls builtInPresets() and keeps the result twice: as the working
 * layers and as the originals that a deleted modified preset reverts to. The order of the texts
 * matters, because the first one, "media", becomes the active layer. Their ids must differ,
 * because the simulator looks layers up by id and takes the first match.
 */
#include "phone_sim/phone_simulator.h"

namespace zentile::tools {
namespace {

// The simulated phone's presets: grids of several sizes, every widget type and every kind
// of action. Colours are ARGB, icons code points of the icon font
// as the studio's icon catalog lists them.
constexpr const char *kPresets[] = {
    R"({"schemaVersion":2,"id":"media","displayName":"Media","columns":4,"rows":2,"keys":[
        {"type":"key","label":"Previous","action":{"type":"consumer","usageId":182},"icon":58814},
        {"type":"key","label":"Play / Pause","action":{"type":"consumer","usageId":205},"icon":58571,
         "backgroundColorValue":4278249215,"labelColorValue":4278190080},
        {"type":"key","label":"Next","action":{"type":"consumer","usageId":181},"icon":58813},
        {"type":"slider","colSpan":1,"rowSpan":2,"label":"Volume","action":{"type":"noop"},
         "params":{"up":128,"down":129,"stepPx":24}},
        {"type":"key","label":"Mute","subLabel":"audio","action":{"type":"consumer","usageId":226},"icon":59076},
        {"type":"jogDial","colSpan":2,"rowSpan":1,"label":"Seek","action":{"type":"noop"},
         "params":{"left":80,"right":79,"detents":24}}
    ]})",
    R"({"schemaVersion":2,"id":"editing","displayName":"Editing","columns":4,"rows":3,"keys":[
        {"type":"label","colSpan":4,"rowSpan":1,"label":"Clipboard","action":{"type":"noop"}},
        {"type":"key","label":"Copy","action":{"type":"keystroke","keyCode":6,"modifiers":1},"icon":61311},
        {"type":"key","label":"Cut","action":{"type":"keystroke","keyCode":27,"modifiers":1},"icon":57745},
        {"type":"key","label":"Paste","action":{"type":"keystroke","keyCode":25,"modifiers":1},"icon":57746},
        {"type":"toggle","label":"Caps","action":{"type":"keystroke","keyCode":57,"modifiers":0}},
        {"type":"key","label":"Undo","action":{"type":"keystroke","keyCode":29,"modifiers":1},"icon":59020},
        {"type":"key","label":"Redo","action":{"type":"keystroke","keyCode":29,"modifiers":3},"icon":58642},
        {"type":"key","label":"Signature","action":{"type":"text","text":"Kind regards,\nZentile"},
         "backgroundColorValue":4283215696},
        {"type":"key","label":"Select & copy","action":{"type":"macro","steps":[
            {"keyCode":4,"modifiers":1,"delayAfterMs":40},{"keyCode":6,"modifiers":1,"delayAfterMs":40}]}}
    ]})",
    R"({"schemaVersion":2,"id":"navigation","displayName":"Navigation","columns":3,"rows":3,"keys":[
        {"type":"dpad","colSpan":2,"rowSpan":2,"label":"Arrows","action":{"type":"noop"},
         "params":{"up":82,"down":81,"left":80,"right":79}},
        {"type":"key","label":"Esc","action":{"type":"keystroke","keyCode":41,"modifiers":0}},
        {"type":"key","label":"Enter","action":{"type":"keystroke","keyCode":40,"modifiers":0}},
        {"type":"trackpad","colSpan":3,"rowSpan":1,"label":"Pointer","action":{"type":"noop"},
         "params":{"gain":1.5}}
    ]})",
    R"({"schemaVersion":2,"id":"function_keys","displayName":"Function keys","columns":6,"rows":2,"keys":[
        {"label":"F1","action":{"type":"keystroke","keyCode":58}},
        {"label":"F2","action":{"type":"keystroke","keyCode":59}},
        {"label":"F3","action":{"type":"keystroke","keyCode":60}},
        {"label":"F4","action":{"type":"keystroke","keyCode":61}},
        {"label":"F5","action":{"type":"keystroke","keyCode":62}},
        {"label":"F6","action":{"type":"keystroke","keyCode":63}},
        {"label":"F7","action":{"type":"keystroke","keyCode":64}},
        {"label":"F8","action":{"type":"keystroke","keyCode":65}},
        {"label":"F9","action":{"type":"keystroke","keyCode":66}},
        {"label":"F10","action":{"type":"keystroke","keyCode":67}},
        {"label":"F11","action":{"type":"keystroke","keyCode":68}},
        {"label":"F12","action":{"type":"keystroke","keyCode":69}}
    ]})",
};

} // namespace

// Parses all the texts anew on each call, so the caller owns the result and may change it. Nothing
// here catches an error from the parser, so one raised for a bad text would reach whoever
// constructs the simulator.
std::vector<PhoneSimulator::Layer> PhoneSimulator::builtInPresets()
{
    // When editing a text, keep its spans in line with its grid, counting one cell for a key
    // without spans. "media" has 4 x 2 = 8 cells: four single keys, a slider of two and a dial of
    // two.
    std::vector<Layer> presets;
    // Both flags start false. An unset custom flag is what makes the simulator refuse to delete a
    // preset until a put has modified it. Key codes in the texts use the same numbers as
    // typeText(): Copy's 6 is the usage sent for 'c'.
    for (const char *text : kPresets)
        presets.push_back(Layer{domain::LayerDefinition::fromJsonText(text), false, false});
    // Layers come back in the order of the texts, which is also the order the list command reports
    // them in.
    return presets;
}

} // namespace zentile::tools
