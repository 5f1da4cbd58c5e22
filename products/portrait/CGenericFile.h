#pragma once
// One settings file of the portrait program and the plug-in console: a path, which the object
// can build inside the product's settings folder (application data / maker / product code /
// version / sub-folder, each folder made when missing), and the few things done with it: list
// a folder, read a file as UTF-16 text or as UTF-8 bytes, write UTF-16 text, test for it and
// delete it. What a file means is up to the caller.
//
// Texts are stored as their raw UTF-16 little-endian code units, without byte-order mark and
// without terminator. A write is a safe save (platform/safesave): the old file stays whole
// until the new one has fully replaced it, whatever stops the process. Reads take regular
// files only. No operation raises; failures come back as false (and leave the output as it
// was) or an unchanged list. File objects are short-lived locals; UI thread only.

#include <string>
#include <string_view>
#include <vector>

// Appends "/" unless the path is empty or ends in "/" or "\", then the component.
void AppendPathComponent(std::u16string& path, std::u16string_view component);

class CGenericFile {
public:
    virtual ~CGenericFile() = default;

    virtual const char16_t* GetPath() const { return path.c_str(); }
    virtual void SetPath(const std::u16string& text) { path = text; }
    virtual void SetPath(const char16_t* text) { path = text ? text : u""; }
    // The settings folder application data / maker / productCode / version / subFolder, made
    // level by level, then the name and the extension when given. A null or empty maker is
    // "Qorvane", product code "VL4", version "4.0". False when a folder cannot be made (one
    // that exists already is fine); the path is then left as it was.
    virtual bool BuildSettingsPath(const char16_t* subFolder, const char16_t* name,
                                   const char16_t* extension, const char16_t* maker = nullptr,
                                   const char16_t* productCode = nullptr,
                                   const char16_t* version = nullptr);
    // Appends the full path of every file (not folder) of the folder the path names whose
    // extension is the given one, compared without regard to ASCII case; "*" takes every
    // file. In order of name.
    virtual void ListFiles(std::vector<std::u16string>& list, const char16_t* extension);
    // Replaces (or creates) the file with the text's code units.
    virtual bool WriteText(const std::u16string& text);
    // The file's bytes up to the first zero byte, read as UTF-8 (malformed bytes replaced).
    virtual bool ReadBytesAsText(std::u16string& out);
    // The file's first n / 2 UTF-16 units for its n bytes, up to the first unit 0 (a leading
    // byte-order mark stays).
    virtual bool ReadText(std::u16string& out);
    virtual bool Exists();
    // Appends "/" (unless the path is empty or ends in a separator) and the name.
    virtual const std::u16string& MakePath(const char16_t* name);
    // Appends "." and the extension.
    virtual const std::u16string& AppendExtension(const char16_t* extension);
    // Deletes the file at the given path, or at the object's path when that is empty; false
    // when both are empty, for a folder, or when nothing was deleted.
    virtual bool Delete(const std::u16string& other);

protected:
    std::u16string path;
};

// The preset files and the preferences file: the same file, named for its use.
class CPresetFile : public CGenericFile {};
class CPreferencesFile : public CGenericFile {};
