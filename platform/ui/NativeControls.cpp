/*
 * Builds Qt controls inside child windows and reads or changes them through the window handle.
 * Each creator configures a Qt widget and passes it to one helper, which wraps it in a child
 * window and records it there. The setters and getters recover the widget by its Qt type, so a
 * call on a dead window or on the wrong kind of control does nothing or returns an empty result.
 */
#include "platform/ui/NativeControls.h"

#include <algorithm>

#include <QIntValidator>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpressionValidator>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QVBoxLayout>

#include "platform/ui/NativeWindowImpl.h"
#include "platform/ui/UiFont.h"
#include "platform/ui/UiFontImpl.h"

namespace qv::platform {

namespace {

// QChar and char16_t are both one UTF-16 unit, so the text is reinterpreted rather than converted.
// The explicit length means the view needs no terminator.
QString ToQString(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

std::u16string ToU16(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                          static_cast<size_t>(text.size()));
}

// Puts the control into a new child window, filling it, the focus going to the control.
NativeWindow* Host(NativeWindow* parent, WindowHandler* handler, QWidget* control, int x, int y,
                   int width, int height, bool visible) {
    // Created hidden whatever the caller asked, and shown only after the control is in place.
    NativeWindow* window = CreateChildWindow(parent, handler, x, y, width, height, false);
    // The control has no Qt parent yet, so nothing else would delete it on this path.
    if (window == nullptr) {
        delete control;
        return nullptr;
    }
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes the control a child of the window, which owns it from here on and resizes
    // it along with itself.
    layout->addWidget(control);
    window->setFocusProxy(control);
    // SetWindowText, GetWindowText and ControlOf all find the control through this field.
    window->nativeControl = control;
    window->setVisible(visible);
    return window;
}

// The control inside a live window when it is of Qt type T, else null. Callers try one type after
// another with it, and a plain window without a control fails every try.
template <typename T>
T* ControlOf(const NativeWindow* window) {
    const NativeWindow* live = Live(window);
    return live != nullptr ? qobject_cast<T*>(live->nativeControl.data()) : nullptr;
}

}  // namespace

NativeWindow* CreateTextBox(NativeWindow* parent, WindowHandler* handler, const TextBoxStyle& style,
                            int x, int y, int width, int height, bool visible) {
    // Checked before any widget is built, so a dead parent costs nothing to clean up.
    if (Live(parent) == nullptr)
        return nullptr;
    QWidget* control = nullptr;
    // Password, digits-only and alignment apply to the single-line box alone, and the scroll bar
    // setting to the multi-line one alone.
    if (style.multiLine) {
        auto* edit = new QPlainTextEdit;
        edit->setReadOnly(style.readOnly);
        edit->setVerticalScrollBarPolicy(style.verticalScroll ? Qt::ScrollBarAsNeeded
                                                              : Qt::ScrollBarAlwaysOff);
        control = edit;
    } else {
        auto* edit = new QLineEdit;
        edit->setReadOnly(style.readOnly);
        if (style.password)
            edit->setEchoMode(QLineEdit::Password);
        // The validator limits what the user types; QLineEdit does not apply it to text set from
        // code. Being a child of the edit, it is deleted with it.
        if (style.digitsOnly)
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
        // Any value other than 1 or 2 aligns left.
        edit->setAlignment(style.align == 1   ? Qt::AlignHCenter
                           : style.align == 2 ? Qt::AlignRight
                                              : Qt::AlignLeft);
        control = edit;
    }
    return Host(parent, handler, control, x, y, width, height, visible);
}

NativeWindow* CreateProgressBar(NativeWindow* parent, WindowHandler* handler, int x, int y,
                                int width, int height, bool visible) {
    if (Live(parent) == nullptr)
        return nullptr;
    auto* bar = new QProgressBar;
    bar->setRange(0, 100);  // the system's default range
    bar->setValue(0);
    bar->setTextVisible(false);
    return Host(parent, handler, bar, x, y, width, height, visible);
}

NativeWindow* CreateRichTextView(NativeWindow* parent, WindowHandler* handler, int x, int y,
                                 int width, int height, bool visible) {
    if (Live(parent) == nullptr)
        return nullptr;
    auto* view = new QTextBrowser;
    view->setReadOnly(true);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return Host(parent, handler, view, x, y, width, height, visible);
}

void SetControlFont(NativeWindow* window, const UiFont& font) {
    NativeWindow* live = Live(window);
    // The control pointer is a QPointer, which turns null by itself if Qt deletes the control
    // first.
    if (live != nullptr && live->nativeControl)
        live->nativeControl->setFont(font.impl().font);
}

void SetControlText(NativeWindow* window, std::u16string_view text) {
    if (auto* line = ControlOf<QLineEdit>(window))
        line->setText(ToQString(text));
    else if (auto* plain = ControlOf<QPlainTextEdit>(window))
        plain->setPlainText(ToQString(text));
    else if (auto* rich = ControlOf<QTextBrowser>(window))
        rich->setPlainText(ToQString(text));
}

std::u16string GetControlText(const NativeWindow* window) {
    if (auto* line = ControlOf<QLineEdit>(window))
        return ToU16(line->text());
    if (auto* plain = ControlOf<QPlainTextEdit>(window))
        return ToU16(plain->toPlainText());
    if (auto* rich = ControlOf<QTextBrowser>(window))
        return ToU16(rich->toPlainText());
    return {};
}

void SetTextLimit(NativeWindow* window, int limit) {
    // Zero or a negative limit sets 32767, the length QLineEdit starts with.
    if (auto* line = ControlOf<QLineEdit>(window))
        line->setMaxLength(limit > 0 ? limit : 32767);
}

void SetProgressRange(NativeWindow* window, int minimum, int maximum) {
    if (auto* bar = ControlOf<QProgressBar>(window))
        bar->setRange(minimum, maximum);
}

void SetProgressPosition(NativeWindow* window, int position) {
    // QProgressBar ignores a value outside its range, so the position is clamped first: 150 in a
    // range of 0 to 100 shows as 100 instead of leaving the bar where it was.
    if (auto* bar = ControlOf<QProgressBar>(window))
        bar->setValue(std::clamp(position, bar->minimum(), bar->maximum()));
}

int GetProgressPosition(const NativeWindow* window) {
    auto* bar = ControlOf<QProgressBar>(window);
    return bar != nullptr ? bar->value() : 0;
}

int GetProgressMaximum(const NativeWindow* window) {
    auto* bar = ControlOf<QProgressBar>(window);
    return bar != nullptr ? bar->maximum() : 0;
}

void SetRichText(NativeWindow* window, const std::vector<RichTextParagraph>& paragraphs,
                 RichTextLayout layout) {
    auto* view = ControlOf<QTextBrowser>(window);
    if (view == nullptr)
        return;
    // A cleared document still holds one empty block. The first paragraph fills that block and
    // only later ones insert their own, so three paragraphs give three blocks.
    view->clear();
    QTextCursor cursor(view->document());
    QTextBlockFormat block;
    block.setLeftMargin(layout.indent);
    block.setRightMargin(layout.indent);
    // Qt reports a point size of -1 for a font sized in pixels; 9 points then stand in as the base
    // for zooming.
    const double viewSize = view->font().pointSizeF() > 0 ? view->font().pointSizeF() : 9.0;
    for (size_t p = 0; p < paragraphs.size(); ++p) {
        if (p > 0)
            cursor.insertBlock();
        // Set for each block, the first included, so that every paragraph gets the same indent on
        // both sides.
        cursor.setBlockFormat(block);
        for (const RichTextRun& run : paragraphs[p]) {
            QTextCharFormat format;
            format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
            format.setFontItalic(run.italic);
            // A size is written only when the run has one or the zoom changes it; otherwise the
            // run follows the view's font and GetRichText reports 0 for it. A 12 point run at zoom
            // 1.5 gets 18, and a 1000 point run at zoom 2 is held to 1638.
            if (run.pointSize > 0 || layout.zoom != 1.0)
                format.setFontPointSize(
                    std::min((run.pointSize > 0 ? run.pointSize : viewSize) * layout.zoom,
                             double{kMaxRichTextPointSize}));
            cursor.insertText(ToQString(run.text), format);
        }
    }
    // Brings the view back to the top of the new text.
    view->moveCursor(QTextCursor::Start);
}

std::vector<RichTextParagraph> GetRichText(const NativeWindow* window) {
    std::vector<RichTextParagraph> paragraphs;
    auto* view = ControlOf<QTextBrowser>(window);
    if (view == nullptr)
        return paragraphs;
    // Walks the document itself, not the paragraphs once given to SetRichText, so sizes come back
    // as drawn: a 12 point run set at zoom 1.5 is returned as 18.
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
        RichTextParagraph paragraph;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            // Any weight from bold upwards counts as bold, and a fractional size loses its
            // fraction, so 12.5 is returned as 12.
            RichTextRun run{ToU16(fragment.text()), format.fontWeight() >= QFont::Bold,
                            format.fontItalic(),
                            format.hasProperty(QTextFormat::FontPointSize)
                                ? static_cast<int>(format.fontPointSize())
                                : 0};
            // Qt may split text into fragments that differ in nothing reported here; those are
            // merged into the run before.
            if (!paragraph.empty() && paragraph.back().bold == run.bold &&
                paragraph.back().italic == run.italic &&
                paragraph.back().pointSize == run.pointSize)
                paragraph.back().text += run.text;
            else
                paragraph.push_back(std::move(run));
        }
        // A block without text is kept as a paragraph with no runs, so an empty view gives one
        // empty paragraph.
        paragraphs.push_back(std::move(paragraph));
    }
    return paragraphs;
}

}  // namespace qv::platform
