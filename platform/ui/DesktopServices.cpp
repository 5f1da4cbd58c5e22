/*
 * Shows message boxes and a folder chooser as blocking calls, and hands files and addresses to the
 * desktop. Each dialog is opened without blocking, and a loop then pumps events until an answer is
 * recorded. While it waits, the dialog is reachable through a static slot, which lets code run by
 * those events answer it from outside. The owner is disabled for the wait and enabled again
 * afterwards.
 */
#include "platform/ui/DesktopServices.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>

#include "platform/loop/UiLoop.h"
#include "platform/ui/NativeWindowImpl.h"

namespace qv::platform {

namespace {

// Copies the text, so the view need not outlive the call. The length is passed along, so no
// terminating zero is needed.
QString ToQString(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

QPointer<QMessageBox>& OpenBox() {
    static QPointer<QMessageBox> box;
    return box;
}

QMessageBox::Icon ToQIcon(MessageBoxIcon icon) {
    switch (icon) {
        case MessageBoxIcon::kInformation:
            return QMessageBox::Information;
        case MessageBoxIcon::kWarning:
            return QMessageBox::Warning;
        case MessageBoxIcon::kError:
            return QMessageBox::Critical;
        case MessageBoxIcon::kQuestion:
            return QMessageBox::Question;
        case MessageBoxIcon::kNone:
            break;
    }
    return QMessageBox::NoIcon;
}

int AnswerOf(QMessageBox::StandardButton button) {
    switch (button) {
        case QMessageBox::Ok:
            return kAnswerOk;
        case QMessageBox::Yes:
            return kAnswerYes;
        case QMessageBox::No:
            return kAnswerNo;
        default:
            return kAnswerCancel;
    }
}

// The reverse of AnswerOf for the four known answers; other numbers are treated as Cancel.
QMessageBox::StandardButton ButtonOf(int answer) {
    switch (answer) {
        case kAnswerOk:
            return QMessageBox::Ok;
        case kAnswerYes:
            return QMessageBox::Yes;
        case kAnswerNo:
            return QMessageBox::No;
        default:
            return QMessageBox::Cancel;
    }
}

}  // namespace

int ShowMessageBox(NativeWindow* owner, std::u16string_view caption, std::u16string_view text,
                   MessageBoxIcon icon, MessageBoxButtons buttons) {
    QMessageBox::StandardButtons set = QMessageBox::Ok;
    QMessageBox::StandardButton escape = QMessageBox::Ok;
    switch (buttons) {
        case MessageBoxButtons::kOk:
            break;
        case MessageBoxButtons::kOkCancel:
            set = QMessageBox::Ok | QMessageBox::Cancel, escape = QMessageBox::Cancel;
            break;
        case MessageBoxButtons::kYesNo:
            set = QMessageBox::Yes | QMessageBox::No, escape = QMessageBox::No;
            break;
        case MessageBoxButtons::kYesNoCancel:
            set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
            escape = QMessageBox::Cancel;
            break;
    }
    QMessageBox box(ToQIcon(icon), ToQString(caption), ToQString(text), set);
    // The same button supplies the answer when the box finishes without a click, so closing a
    // Yes/No box returns kAnswerNo, 7.
    box.setEscapeButton(escape);
    NativeWindow* live = Live(owner);
    // Remembered so that an owner that was already disabled, for example by an outer dialog, is
    // not enabled when this one ends.
    const bool ownerWasEnabled = live != nullptr && live->isEnabled();
    if (ownerWasEnabled)
        live->setEnabled(false);
    // Zero can mark "no answer yet" because the answers are 1, 2, 6 and 7.
    int answer = 0;
    QObject::connect(&box, &QMessageBox::finished, [&](int) {
        QAbstractButton* clicked = box.clickedButton();
        answer = clicked != nullptr ? AnswerOf(box.standardButton(clicked)) : AnswerOf(escape);
    });
    OpenBox() = &box;
    // Our own wait, as every modal wait of the program: events keep running meanwhile.
    box.open();
    while (answer == 0)
        PumpEvents();
    OpenBox() = nullptr;
    // Looked up again because events that ran during the wait may have destroyed the owner.
    if (ownerWasEnabled && Live(owner) != nullptr)
        live->setEnabled(true);
    return answer;
}

bool AnswerOpenMessageBox(int answer) {
    QMessageBox* box = OpenBox().data();
    if (box == nullptr)
        return false;
    // Null when the box lacks that button: answering 1 to a Yes/No box returns false and leaves it
    // open.
    QAbstractButton* button = box->button(ButtonOf(answer));
    if (button == nullptr)
        return false;
    // Takes the same path as a user's click, so the finished handler in ShowMessageBox records the
    // answer.
    button->click();
    return true;
}

namespace {

// The chooser being shown, and an answer given from outside (tests, automation).
struct OpenChooserState {
    // Becomes null by itself if the dialog is destroyed.
    QPointer<QFileDialog> chooser;
    // Kept apart from the folder, because an empty folder is itself an answer: cancel.
    bool answered = false;
    std::u16string folder;
};

OpenChooserState& OpenChooser() {
    static OpenChooserState state;
    return state;
}

}  // namespace

std::optional<std::u16string> ChooseFolder(NativeWindow* owner, std::u16string_view title,
                                           std::u16string_view initialFolder) {
    QFileDialog chooser(nullptr, ToQString(title), ToQString(initialFolder));
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOption(QFileDialog::ShowDirsOnly);
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    NativeWindow* live = Live(owner);
    const bool ownerWasEnabled = live != nullptr && live->isEnabled();
    if (ownerWasEnabled)
        live->setEnabled(false);
    // Negative until the dialog finishes, as QDialog's own results are 0 for rejected and 1 for
    // accepted.
    int outcome = -1;
    QObject::connect(&chooser, &QFileDialog::finished, [&](int result) { outcome = result; });
    OpenChooserState& state = OpenChooser();
    state = OpenChooserState{&chooser, false, {}};
    chooser.open();
    while (outcome < 0 && !state.answered)
        PumpEvents();
    // Both values are copied out before the shared state is reset, which also makes
    // AnswerOpenFolderChooser return false from then on.
    const bool answered = state.answered;
    const std::u16string answer = state.folder;
    state = OpenChooserState{};
    chooser.hide();
    if (ownerWasEnabled && Live(owner) != nullptr)
        live->setEnabled(true);
    // An answer from outside wins over whatever is selected in the dialog.
    if (answered)
        return answer.empty() ? std::nullopt : std::optional<std::u16string>(answer);
    const QStringList chosen = chooser.selectedFiles();
    if (outcome != QDialog::Accepted || chosen.isEmpty() || chosen.front().isEmpty())
        return std::nullopt;
    const QString path = chosen.front();
    return std::u16string(reinterpret_cast<const char16_t*>(path.utf16()),
                          static_cast<size_t>(path.size()));
}

// Only records the answer; ChooseFolder picks it up when its current PumpEvents call returns, and
// hides the dialog itself.
bool AnswerOpenFolderChooser(std::u16string_view folder) {
    OpenChooserState& state = OpenChooser();
    if (!state.chooser)
        return false;
    state.answered = true;
    state.folder = std::u16string(folder);
    return true;
}

bool OpenWithDesktop(std::u16string_view pathOrAddress) {
    if (pathOrAddress.empty())
        return false;
    // fromUserInput accepts both forms, turning an absolute path into a file URL and a bare host
    // name into a web address.
    return QDesktopServices::openUrl(QUrl::fromUserInput(ToQString(pathOrAddress)));
}

}  // namespace qv::platform
