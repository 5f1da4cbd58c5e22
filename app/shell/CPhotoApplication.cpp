/*
 * Holds the state a filter run shares and keeps the preset list in step with the preset files.
 * SetFunction wires up the images, session, function object and filter mob in that order;
 * LoadPresets then fills the list from the function object and the preset folder. Saving and
 * deleting change both the list and the disk. The presets are stored by value in one vector, so a
 * CPreset pointer is good only until the list next changes; code that must remember a preset for
 * longer keeps its id.
 */
#include "app/shell/CPhotoApplication.h"

#include <algorithm>

#include "app/presets/PresetFile.h"
#include "app/presets/SettingsFile.h"
#include "app/shell/RunSequence.h"
#include "foundation/FileHelpers.h"
#include "foundation/FourCC.h"
#include "foundation/GenerateId.h"
#include "foundation/PathHelpers.h"

namespace {

// Key of the preferences value that marks the import of old presets as done; ImportOldPresets
// reads it first and sets it last.
constexpr int64_t kPresetsImported = qv::FourCC("prIm");

// The groups of built-in presets, in the order they are listed.
constexpr const char16_t* kGenericPresets = u"Generic Presets";
constexpr const char16_t* kColorFilms = u"Color Films";
constexpr const char16_t* kBlackWhiteFilms = u"Black & White Films";
constexpr const char16_t* kGrainEffects = u"Grain Effects";
constexpr const char16_t* kSplitToning = u"Split Toning";
constexpr const char16_t* kOtherEffects = u"Other Effects";

// Only the letters A to Z change, as the default locale lowers UTF-16 units one by one.
std::u16string LowerAscii(std::u16string text) {
    for (char16_t& c : text) {
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
    }
    return text;
}

// Does nothing for a success or a null list, so callers can pass their optional failures argument
// straight on.
void AddFailure(std::vector<std::string>* failures, const FileStatus& status) {
    if (failures && !status) {
        failures->push_back(status.message);
    }
}

}  // namespace

CPhotoApplication::CPhotoApplication(const ProductInfo& product,
                                     qv::filter::KernelRegistrar kernels)
    : CApplication(product), device(CreateFilterDevice(u"Unused", kernels)) {
    session.history.SetOwner(this);
}

// The mob was made by the function object and the function object's runs use the device, so the
// device goes last.
CPhotoApplication::~CPhotoApplication() {
    delete filterMob;
    filterMob = nullptr;
    delete function;
    function = nullptr;
    delete dataProvider;
    dataProvider = nullptr;
    DeleteDevice(device);
    device = nullptr;
}

void CPhotoApplication::ShowAbout(bool main) {
    if (!runSteps || aboutOpen) {
        return;
    }
    // The flag is up while the dialog shows, so a second call made in that time returns at once;
    // it is down again before the data-collection question.
    aboutOpen = true;
    runSteps->ShowAbout(*this, main);
    aboutOpen = false;
    if (!main) {
        PromptDataCollection(this, *runSteps);
    }
}

void CPhotoApplication::ShowPreferences() {
    if (function) {
        function->ShowPreferences();
    }
}

void CPhotoApplication::LoadPresets(bool withBuiltIns, std::vector<std::string>* failures) {
    presets.clear();
    if (withBuiltIns && function) {
        function->RegisterGenericPresets(kGenericPresets);
        function->RegisterColorFilmPresets(kColorFilms);
        function->RegisterBlackWhitePresets(kBlackWhiteFilms);
        function->RegisterGrainEffectPresets(kGrainEffects);
        function->RegisterSplitTonePresets(kSplitToning);
        function->RegisterOtherEffectPresets(kOtherEffects);
    }
    std::vector<std::u16string> files;
    CPresetFile::GetPresetFileNames(this, files);
    for (const std::u16string& file : files) {
        CPreset preset;
        preset.SetPresetOwner(this);
        // The path stays with the preset, and the delete methods later use it to remove the file.
        preset.filePath = file;
        const FileStatus loaded = LoadPresetFile(preset, false);
        if (loaded) {
            presets.push_back(std::move(preset));
        }
        AddFailure(failures, loaded);
    }
}

// The preset list serves as the work area here and ends up empty, so LoadPresets has to run
// afterwards. When the mark is set already, the list is left alone.
FileStatus CPhotoApplication::ImportOldPresets(std::vector<std::string>* failures) {
    const CValue* imported = preferences.Find(kPresetsImported);
    if (imported && imported->GetValue(imported->currentLevel) != 0) {
        return FileStatus::Success();
    }
    const std::u16string kept = preferences.presetFolder;
    const std::filesystem::path previous =
        MakeSettingsPath(u"Settings", u"", u"", u"Qorvane", product.code, product.previousVersion);
    if (!previous.empty()) {
        preferences.presetFolder = ToPathText(previous);
    }
    LoadPresets(false, failures);
    // The folder goes back before the saving loop, so that the presets read from the previous
    // version's folder are written to the current one.
    preferences.presetFolder = kept;
    for (CPreset& preset : presets) {
        // A preset that is in the folder already stays as it is; that is no failure.
        const FileStatus saved = SavePresetFile(preset, false, false);
        if (!saved.exists) {
            AddFailure(failures, saved);
        }
    }
    presets.clear();
    // Set even when some presets could not be copied, so those are reported once and not tried
    // again at each start.
    preferences.SetRawValue(kPresetsImported, 1);
    return SavePreferences();
}

CPreset* CPhotoApplication::SavePreset(const std::u16string& name, const std::u16string& group,
                                       const std::u16string& description,
                                       const CValueDataList* values, FileStatus* status) {
    if (name.empty()) {
        if (status) {
            *status = FileStatus::Failure("A preset needs a name to be saved.");
        }
        return nullptr;
    }
    const std::u16string lowered = LowerAscii(name);
    // Built-in presets are passed over, so a user preset may share a built-in one's name. Saving
    // "warm glow" updates a user preset called "Warm Glow", which takes the new spelling.
    auto found = std::find_if(presets.begin(), presets.end(), [&](const CPreset& preset) {
        return !preset.builtIn && LowerAscii(preset.name) == lowered;
    });
    CPreset saving;
    if (found != presets.end()) {
        saving = *found;
    } else {
        saving.SetPresetOwner(this);
    }
    saving.name = name;
    saving.group = group;
    saving.description = description;
    saving.entries = values ? values->entries : std::vector<CValueData>();
    // A fresh id also for an update, so an id kept from before the save no longer finds this
    // preset.
    saving.id = GenerateId();
    // The list changes only once the file is written: a preset that is not on the disk must
    // not look saved, and an updated one keeps its old texts and values when the write fails.
    const FileStatus saved = ReplacePresetFile(saving);
    if (status) {
        *status = saved;
    }
    if (!saved) {
        return nullptr;
    }
    if (found != presets.end()) {
        *found = std::move(saving);
        return &*found;
    }
    presets.push_back(std::move(saving));
    return &presets.back();
}

CPreset* CPhotoApplication::FindPreset(int64_t id) {
    for (CPreset& preset : presets) {
        if (preset.id == id) {
            return &preset;
        }
    }
    return nullptr;
}

bool CPhotoApplication::DeletePreset(int64_t id) {
    // Erasing moves the later presets down one place, so pointers to them must not be used after
    // this call.
    auto found = std::find_if(presets.begin(), presets.end(),
                              [id](const CPreset& preset) { return preset.id == id; });
    if (found == presets.end()) {
        return false;
    }
    if (!found->filePath.empty()) {
        RemoveFileQuietly(ToFilePath(found->filePath));
    }
    presets.erase(found);
    return true;
}

bool CPhotoApplication::DeletePresetGroup(const std::u16string& group) {
    const size_t before = presets.size();
    // The predicate also removes the files; erase_if applies it once to each preset. Built-in
    // presets of the group leave the list too.
    std::erase_if(presets, [&group](const CPreset& preset) {
        if (preset.group != group) {
            return false;
        }
        if (!preset.filePath.empty()) {
            RemoveFileQuietly(ToFilePath(preset.filePath));
        }
        return true;
    });
    return presets.size() != before;
}

void CPhotoApplication::ReleaseDataProvider() {
    delete dataProvider;
    dataProvider = nullptr;
}

// The images and the session are ready before the function object is attached, and the mob exists
// before the parameters are declared. With null, the images and session are still set up and the
// answer is still true.
bool CPhotoApplication::SetFunction(CVLApplicationMeta* newFunction) {
    AttachImages();
    session.SetApplication(this);
    SetFunctionObject(newFunction);
    if (function) {
        SetFilterMob(function->CreateFilterMob());
        function->DeclareFilterParameters();
        function->DeclarePreferences();
    }
    return true;
}

void CPhotoApplication::FunctionHook() {
    if (function) {
        function->NotifyHook();
    }
}

// Appends without looking for the key, so adding a key twice leaves two entries.
void CPhotoApplication::AddSessionValue(const CValue& value) {
    session.values.entries.push_back(value);
}

CValue* CPhotoApplication::FindSessionValue(uint32_t key) {
    return session.values.Find(key);
}
