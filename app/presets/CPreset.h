#pragma once
// A preset: a named set of parameter values with a group, a description and an id, and its
// text form. The text is RDF/XML: the root and document lines, the id, name, group and
// description elements, the value elements (CValueDataList::Write) and the closing tags.
// Built-in presets carry ids chosen by the product; user presets get theirs from GenerateId
// when saved, or from their file when read. Copies are deep (values and texts). UI thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/presets/CPresetOwner.h"
#include "foundation/CValueDataList.h"

class CValueList;

class CPreset : public CValueDataList {
public:
    // The namespace of the preset text's "dms" elements; readers ignore it.
    static constexpr std::u16string_view kNamespace = u"http://www.qorvane.com/VL/2.0/filter/";

    virtual ~CPreset() = default;

    virtual int64_t GetId() { return id; }
    virtual int64_t* GetIdAddress() { return &id; }
    virtual void SetId(int64_t newId) { id = newId; }

    // Appends the preset's text, writing the values in the category mask (1 presets, 2
    // last-used settings; rule of IsInCategory) whose definitions are in parameters. A
    // value with the owner's selection key sets the id first, so the last-used settings
    // carry the selected preset's id. Always true.
    virtual bool WritePreset(std::u16string& text, const CValueList* parameters, uint32_t mask);
    // Fills the values (one per parameter of the list found in the text, clamped to its
    // range), the texts and the id (the ID element as a signed 32-bit number; when it is 0,
    // PresetIdFromFileName). False, touching nothing else, when no parameter's value is in
    // the text; otherwise true when the name is not empty.
    virtual bool ReadPreset(const std::u16string& text, const CValueList* parameters);

    // The owner is kept in the list's owner word (GetOwner, SetOwner), always as the
    // application's CPresetOwner part; these set and read it with that type.
    CPresetOwner* GetPresetOwner() const { return static_cast<CPresetOwner*>(owner); }
    void SetPresetOwner(CPresetOwner* newOwner) { owner = newOwner; }

    virtual const char16_t* GetName() { return name.c_str(); }
    virtual void SetName(const std::u16string& text) { name = text; }
    virtual void SetName(const char16_t* text) { name = text ? text : u""; }
    virtual const char16_t* GetGroup() { return group.c_str(); }
    virtual void SetGroup(const std::u16string& text) { group = text; }
    virtual void SetGroup(const char16_t* text) { group = text ? text : u""; }
    virtual const char16_t* GetDescription() { return description.c_str(); }
    virtual void SetDescription(const std::u16string& text) { description = text; }
    virtual void SetDescription(const char16_t* text) { description = text ? text : u""; }
    virtual const char16_t* GetFilePath() { return filePath.c_str(); }
    virtual void SetFilePath(const std::u16string& text) { filePath = text; }
    virtual void SetFilePath(const char16_t* text) { filePath = text ? text : u""; }
    virtual bool IsBuiltIn() { return builtIn; }
    virtual void SetBuiltIn(bool value) { builtIn = value; }

    // The id a legacy ".dms" file's name gives: the decimal digits right before the
    // extension ("Warm 42.dms" -> 42, saturating at 2147483647); a new GenerateId for any
    // other name.
    int64_t PresetIdFromFileName() const;

    int64_t id = 0;
    std::u16string name;
    std::u16string group;
    std::u16string description;
    std::u16string filePath;
    bool builtIn = false;
};
