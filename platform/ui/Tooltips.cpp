/*
 * Shows one shared label as the tip for a set of windows, driven by an event filter on each of
 * them. Entering or moving over a tool records it as pending and restarts a single-shot timer;
 * when that runs out, ShowTip() makes it the shown tool and Refresh() asks the source for the text
 * and places the label. Leaving, pressing or hiding the tool stops the timer and hides the label.
 * The tools are held through QPointer, so a window may be destroyed without being removed first.
 */
#include "platform/ui/Tooltips.h"

#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <vector>

#include "platform/ui/NativeWindowImpl.h"
#include "platform/ui/WindowMessages.h"

namespace qv::platform {

struct TooltipService::Impl final : QObject {
    Impl(TooltipTextSource* textSource, int width, int delay)
        : source(textSource), maxWidth(width) {
        timer.setSingleShot(true);
        timer.setInterval(delay);
        QObject::connect(&timer, &QTimer::timeout, this, [this] { ShowTip(); });
    }
    // Tools already destroyed have null pointers and are passed over. The label has no parent
    // widget to delete it, so that is done here.
    ~Impl() override {
        for (const QPointer<NativeWindow>& tool : tools) {
            if (tool)
                tool->removeEventFilter(this);
        }
        delete label;
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* tool = dynamic_cast<NativeWindow*>(watched);
        switch (event->type()) {
            case QEvent::Enter:
            case QEvent::MouseMove:
                // Starting a running timer restarts it, so the delay counts from the last
                // movement. While a tip is shown, movement changes nothing.
                if (active && !IsShown()) {
                    pending = tool;
                    timer.start();
                }
                break;
            case QEvent::Leave:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::Hide:
                Hide();
                break;
            default:
                break;
        }
        // The events are watched, not consumed; the tool still gets them.
        return false;
    }

    bool IsShown() const { return label != nullptr && label->isVisible(); }

    // Also cancels a tip that is still waiting for its delay.
    void Hide() {
        timer.stop();
        if (label != nullptr)
            label->hide();
    }

    void ShowTip() {
        NativeWindow* tool = Live(pending.data());
        if (!active || tool == nullptr || source == nullptr)
            return;
        shownTool = tool;
        Refresh();
    }

    // Needs a source: ShowTip() checks for one, and Update() comes here only with a tip already
    // shown. A tool that has gone since then gives an empty text, which hides the tip.
    void Refresh() {
        NativeWindow* tool = Live(shownTool.data());
        const std::u16string text = tool != nullptr ? source->TooltipText(tool) : u"";
        if (text.empty()) {
            Hide();
            return;
        }
        // Created at the first tip and kept for later ones.
        if (label == nullptr) {
            label = new QLabel(nullptr, Qt::ToolTip);
            label->setWordWrap(true);
            label->setMargin(3);
        }
        label->setMaximumWidth(maxWidth);
        label->setText(QString(reinterpret_cast<const QChar*>(text.data()),
                               static_cast<qsizetype>(text.size())));
        label->adjustSize();
        // Read anew each time, so Update() also moves the tip to where the cursor is now, 20
        // pixels below it.
        const WindowPoint at = GetCursorScreenPos();
        label->move(at.x, at.y + 20);
        label->show();
    }

    TooltipTextSource* source;
    int maxWidth;
    bool active = true;
    QTimer timer;
    QLabel* label = nullptr;
    // The tool the timer runs for; it becomes shownTool when the timer fires.
    QPointer<NativeWindow> pending;
    // Keeps its value after the tip is hidden, so IsShown() has to be asked whether a tip is up.
    QPointer<NativeWindow> shownTool;
    std::vector<QPointer<NativeWindow>> tools;
};

TooltipService::TooltipService(TooltipTextSource* source, int maxWidth, int delayMs)
    : impl_(std::make_unique<Impl>(source, maxWidth, delayMs)) {}

TooltipService::~TooltipService() = default;

// Refusing a second entry for the same window keeps one RemoveTool() enough to undo one AddTool().
bool TooltipService::AddTool(NativeWindow* tool) {
    NativeWindow* live = Live(tool);
    if (live == nullptr || HasTool(live))
        return false;
    live->installEventFilter(impl_.get());
    impl_->tools.emplace_back(live);
    return true;
}

void TooltipService::RemoveTool(NativeWindow* tool) {
    auto& tools = impl_->tools;
    auto found = std::find_if(tools.begin(), tools.end(),
                              [tool](const QPointer<NativeWindow>& t) { return t.data() == tool; });
    if (found == tools.end())
        return;
    if (*found)
        (*found)->removeEventFilter(impl_.get());
    tools.erase(found);
    if (impl_->shownTool.data() == tool)
        impl_->Hide();
}

// An entry whose window was destroyed is null and does not count, so a null argument finds
// nothing.
bool TooltipService::HasTool(NativeWindow* tool) const {
    return std::any_of(impl_->tools.begin(), impl_->tools.end(),
                       [tool](const QPointer<NativeWindow>& t) { return t && t.data() == tool; });
}

void TooltipService::Update() {
    if (impl_->IsShown())
        impl_->Refresh();
}

// Switching off also stops a running delay; switching on shows nothing until the cursor enters or
// moves over a tool.
void TooltipService::Activate(bool active) {
    impl_->active = active;
    if (!active)
        impl_->Hide();
}

bool TooltipService::IsActive() const {
    return impl_->active;
}

bool TooltipService::IsShown() const {
    return impl_->IsShown();
}

std::u16string TooltipService::ShownText() const {
    // The label outlives its tip and keeps the old text, so a hidden one answers with an empty
    // string.
    if (!impl_->IsShown())
        return {};
    const QString text = impl_->label->text();
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                          static_cast<size_t>(text.size()));
}

}  // namespace qv::platform
