#pragma once
// Native child controls: a text box, a progress bar and a read-only rich text view, each a
// child window of ours (NativeWindow.h) holding the Qt control that fills it. Their input
// passes through the window messages like any window's and reaches the control when the
// message is dispatched. UI thread only; needs the widget application.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/NativeWindow.h"

namespace qv::platform {

class UiFont;

struct TextBoxStyle {
    bool multiLine = false;
    bool readOnly = false;
    bool password = false;
    bool digitsOnly = false;
    bool verticalScroll = false;
    int align = 0;  // 0 left, 1 centre, 2 right
};

NativeWindow* CreateTextBox(NativeWindow* parent, WindowHandler* handler, const TextBoxStyle& style,
                            int x, int y, int width, int height, bool visible);
NativeWindow* CreateProgressBar(NativeWindow* parent, WindowHandler* handler, int x, int y,
                                int width, int height, bool visible);
NativeWindow* CreateRichTextView(NativeWindow* parent, WindowHandler* handler, int x, int y,
                                 int width, int height, bool visible);

// The font of a native control (ignored for other windows).
void SetControlFont(NativeWindow* window, const UiFont& font);

// Text boxes and rich text views: the text (plain), empty for other windows.
void SetControlText(NativeWindow* window, std::u16string_view text);
std::u16string GetControlText(const NativeWindow* window);
// A text box's maximum length in characters (0: no limit).
void SetTextLimit(NativeWindow* window, int limit);

// Progress bars: the range and the position inside it.
void SetProgressRange(NativeWindow* window, int minimum, int maximum);
void SetProgressPosition(NativeWindow* window, int position);
int GetProgressPosition(const NativeWindow* window);
int GetProgressMaximum(const NativeWindow* window);

// Rich text: paragraphs of runs with their own emphasis and size.
// The largest point size the view draws a run at (what word processors offer); larger sizes,
// zoomed ones too, are drawn at this one.
inline constexpr int kMaxRichTextPointSize = 1638;
struct RichTextRun {
    std::u16string text;
    bool bold = false;
    bool italic = false;
    int pointSize = 0;  // 0: the view's own size
    bool operator==(const RichTextRun&) const = default;
};
using RichTextParagraph = std::vector<RichTextRun>;
// indent: the left and right indent of every paragraph in pixels; zoom: the scale of every
// size (runs without a size of their own take the view's font's).
struct RichTextLayout {
    int indent = 0;
    double zoom = 1.0;
};
void SetRichText(NativeWindow* window, const std::vector<RichTextParagraph>& paragraphs,
                 RichTextLayout layout = {});
// What the view holds now, run by run (neighbouring runs of one format are joined).
std::vector<RichTextParagraph> GetRichText(const NativeWindow* window);

}  // namespace qv::platform
