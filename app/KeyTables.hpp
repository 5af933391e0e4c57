// The key-binding tables of the Command, Editing and Selection modes.
#pragma once

#include "app/EditorState.hpp"
#include "src/Bindset.hpp"

#include <vector>

namespace korvel {

using EditorBindset = Bindset<EditorAction>;

// The ten tables, each built once on first use.
[[nodiscard]] const EditorBindset &navigationBindings();
[[nodiscard]] const EditorBindset &commandLetterBindings();
[[nodiscard]] const EditorBindset &prefixMBindings();
[[nodiscard]] const EditorBindset &prefixUBindings();
[[nodiscard]] const EditorBindset &prefixOBindings();
[[nodiscard]] const EditorBindset &deleteKeyBindings();
[[nodiscard]] const EditorBindset &prefixEBindings();
[[nodiscard]] const EditorBindset &ctrlBindings();
[[nodiscard]] const EditorBindset &editingBindings();
[[nodiscard]] const EditorBindset &selectionBindings();

// The ordered lists that the main loop looks keys up in, one per mode.
[[nodiscard]] const std::vector<EditorBindset> &commandBindsets();
[[nodiscard]] const std::vector<EditorBindset> &editingBindsets();
[[nodiscard]] const std::vector<EditorBindset> &selectionBindsets();

} // namespace korvel
