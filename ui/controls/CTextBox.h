#pragma once
// A native text box: password, multi-line (the default) or single-line, read-only or not,
// chosen before its window is made. Its text is read into caller buffers of a known size.

#include <cstdint>

#include "ui/controls/CGenericControl.h"

class CTextBox : public CGenericControl {
public:
    CTextBox(CGenericContainer* parent, const char16_t* text);

    // The class's style follows the kind and the read-only state when the window is made.
    const NativeWindowClassInfo* NativeWindowClass() override;
    bool IsOwnerDrawn() override { return false; }

    virtual bool IsPassword() { return password; }
    virtual void SetPassword(bool value) { password = value; }
    virtual bool IsMultiline() { return multiline; }
    virtual void SetMultiline(bool value) { multiline = value; }
    virtual bool IsReadOnly() { return readOnly; }
    virtual void SetReadOnly(bool value) { readOnly = value; }
    // At most maxCount - 1 characters of the text, terminated; nothing for maxCount < 1.
    virtual void ReadText(char16_t* target, int32_t maxCount);
    virtual void SetBuffer(char16_t* target, int32_t size);
    virtual char16_t* GetBuffer() { return buffer; }

    // The text into the buffer given with SetBuffer: size - 1 characters and the
    // terminator; nothing without a buffer or with size 0.
    void CopyTextToBuffer();
    // The whole text when it fits the capacity (characters including the terminator),
    // else its first capacity - 1 characters.
    void ReadAllText(char16_t* target, int32_t capacity);

private:
    bool password = false;
    bool multiline = true;
    bool readOnly = false;
    char16_t* buffer = nullptr;
    int32_t bufferSize = 0;
    NativeWindowClassInfo windowClass{u"EDIT", 0, 0x200};
};
