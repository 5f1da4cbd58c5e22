/*
 * Carries the filter's settings between the session's values and the descriptor the host plays or
 * records. On reading, the preset text reaches the session first, then the console flag, then the
 * classic per-parameter keys, so a later source overrides an earlier one for the same parameter.
 * On writing, either the texts kept from the previews or one text made from the session's values
 * goes into a new descriptor, which reaches the host as a handle. PresetsFromPreviews has to run
 * before that write, while the preview manager still exists. Both directions work on the session
 * in place, and a failure does not undo what was already applied.
 */
#include "plugin/ScriptingDescriptor.h"

#include <memory>
#include <string>
#include <vector>

#include "app/presets/CPreset.h"
#include "app/shell/CPreviewManager.h"
#include "foundation/FourCC.h"
#include "foundation/TextHelpers.h"
#include "plugin/CPSPluginApplication.h"
#include "plugin/EnumeratedValues.h"
#include "plugin/HostEntry.h"
#include "plugin/PluginEntry.h"

namespace qv::plugin {

namespace {

constexpr uint32_t kOutputMode = qv::FourCC("pdOu");
constexpr uint32_t kOutputType = qv::FourCC("pdOt");
constexpr uint32_t kPresetTexts = qv::FourCC("pdRw");
constexpr uint32_t kOpacity = qv::FourCC("pdNo");
constexpr uint32_t kRunFromConsole = qv::FourCC("cnRn");
constexpr uint32_t kOutputAll = qv::FourCC("pdOp");
constexpr uint32_t kSelection = qv::FourCC("stvS");
// The key the classic reading is offered after the parameters' own.
constexpr uint32_t kLegacyKey = qv::FourCC("npYH");
// The portrait product's layered form of a new-layer output.
constexpr int32_t kLayeredNewLayer = 3;
// The classic reading met a key that no parameter has.
constexpr int16_t kUnknownClassicKey = -19;
// The preset writer's context for recorded settings.
constexpr uint32_t kRecordedContext = 4;

// The suite is asked for at each use and not kept in a static, because the acquired suites are
// released at the end of every entry call.
const pshost::PSActionDescriptorProcs& DescriptorSuite() {
    return *static_cast<const pshost::PSActionDescriptorProcs*>(ActionDescriptorSuite().Require());
}

// Frees the descriptor when it goes out of scope.
struct DescriptorFree {
    void operator()(pshost::ActionDescriptorObject* descriptor) const {
        DescriptorSuite().Free(descriptor);
    }
};
using OwnedDescriptor = std::unique_ptr<pshost::ActionDescriptorObject, DescriptorFree>;

int32_t CurrentValue(const CValue& value) {
    return value.GetValue(value.currentLevel);
}

// The fallback stands in for a key the session does not have, so callers need not know which
// parameters a product defines.
int32_t SessionValue(CPSPluginApplication& application, uint32_t key, int32_t fallback) {
    const CValue* value = application.FindSessionValue(key);
    return value ? CurrentValue(*value) : fallback;
}

// The first preset text of the 'pdRw' bytes applied to the session: the values of every
// parameter the text holds, then the preset's id as the selected settings. A text that holds
// no parameter changes nothing.
void ApplyPresetText(CPSPluginApplication& application, const std::string& bytes) {
    CSession& session = *application.GetSession();
    CPreset preset;
    preset.SetPresetOwner(&application);
    preset.ReadPreset(AnsiToWide(bytes), &session.values);
    // Returning here also leaves the selected settings' id as it was, since the selection is set
    // only below.
    if (preset.entries.empty()) {
        return;
    }
    // Only the value data is copied. The range, step and default stay the session's own, and a
    // parameter the text does not hold keeps its present value.
    for (CValue& value : session.values.entries) {
        if (const CValueData* read = preset.Find(value.key)) {
            value.values = read->values;
            value.currentLevel = read->currentLevel;
            value.key = read->key;
        }
    }
    // Done after the loop, so that the preset's id wins over a selection value the text itself may
    // carry.
    if (CValue* selection = application.FindSessionValue(kSelection)) {
        selection->SetValue(static_cast<int32_t>(preset.GetId()));
    }
}

// The 'pdRw' bytes of the descriptor, NUL-terminated; empty when absent or empty.
std::string ReadPresetBytes(pshost::PIActionDescriptor descriptor, int16_t& code) {
    const pshost::PSActionDescriptorProcs& suite = DescriptorSuite();
    uint8_t has = 0;
    // A failing HasKey counts as an absent key and leaves code alone; only failures to read a key
    // that is present are reported through code.
    if (suite.HasKey(descriptor, kPresetTexts, &has) != 0 || !has) {
        return {};
    }
    int32_t length = 0;
    if (const pshost::SPErr error = suite.GetDataLength(descriptor, kPresetTexts, &length);
        error != 0 || length < 1) {
        code = HostResultCode(error);
        return {};
    }
    // One byte more than the host's length guarantees a NUL at the end, whether or not the
    // recorded data has one.
    std::string bytes(static_cast<size_t>(length) + 1, '\0');
    if (const pshost::SPErr error = suite.GetData(descriptor, kPresetTexts, bytes.data());
        error != 0) {
        code = HostResultCode(error);
        return {};
    }
    // Cuts at the first NUL, which drops the terminator and any further preset. Data of 3 bytes, A
    // NUL B, fills a 4-byte buffer, the first NUL is at index 1, and only A is left.
    bytes.resize(bytes.find('\0') == std::string::npos ? bytes.size() : bytes.find('\0'));
    return bytes;
}

// A parameter's classic value as the host recorded it: a unit float or an integer in the
// parameter's display steps, or a boolean; with the action descriptor given, an enumerated
// value too.
pshost::OSErr ReadClassicValue(const pshost::ReadDescriptorProcs& procs,
                               pshost::PIReadDescriptor token, const CValue& parameter,
                               pshost::PIActionDescriptor descriptor, int32_t& value) {
    // A parameter without a step has 0 here; 1 keeps the divisions below defined and leaves the
    // number as it is.
    const int32_t step = parameter.step != 0 ? parameter.step : 1;
    if (parameter.kind == 1) {
        uint32_t unit = 0;
        double number = 0;
        const pshost::OSErr error = procs.getUnitFloatProc
                                        ? procs.getUnitFloatProc(token, &unit, &number)
                                        : pshost::kParamErr;
        if (error == 0) {
            // The quotient is cut towards zero, not rounded: with step 10, a recorded 37.5 gives
            // 3.75 and is stored as 3.
            value = static_cast<int32_t>(number / step);
        }
        return error;
    }
    // A parameter that ranges from 0 to 1 is taken as a switch and read with the boolean call, so
    // it never reaches the enumerated or integer reading below.
    if (parameter.min == 0 && parameter.max == 1) {
        uint8_t flag = 0;
        const pshost::OSErr error =
            procs.getBooleanProc ? procs.getBooleanProc(token, &flag) : pshost::kParamErr;
        if (error == 0) {
            value = flag ? 1 : 0;
        }
        return error;
    }
    if (descriptor) {
        // A value recorded as an enumeration stands for the parameter value it names.
        const pshost::PSActionDescriptorProcs& suite = DescriptorSuite();
        // The enumerated value is looked up by key in the action descriptor, not through the
        // token. If the type cannot be had or is another one, the integer reading below takes
        // over.
        const auto key = static_cast<uint32_t>(parameter.key);
        pshost::DescriptorTypeID type = 0;
        if (suite.GetType(descriptor, key, &type) == 0 && type == pshost::kTypeEnumerated) {
            uint32_t enumeration = 0;
            uint32_t item = 0;
            const pshost::SPErr error = suite.GetEnumerated(descriptor, key, &enumeration, &item);
            if (error == 0) {
                // The mapped number is already a parameter value, so it is not divided by the
                // step; the caller still limits it to the parameter's range.
                value = EnumeratedParameterValue(enumeration, item);
            }
            return static_cast<pshost::OSErr>(HostResultCode(error));
        }
    }
    int32_t number = 0;
    const pshost::OSErr error =
        procs.getIntegerProc ? procs.getIntegerProc(token, &number) : pshost::kParamErr;
    if (error == 0) {
        value = number / step;
    }
    return error;
}

// Every parameter's value at its current level and at the default level.
void StoreBoth(CValue& parameter, int32_t value) {
    // Writing both levels makes the played value the parameter's default too, so going back to the
    // default level gives the recorded setting.
    parameter.values[parameter.currentLevel] = value;
    parameter.values[-1] = value;
}

// The classic per-parameter keys of the descriptor: each parameter found is reset to its
// default, then takes the recorded value within its range. Stops at the first key no
// parameter has or at the first read error.
int16_t ReadClassicKeys(CPSPluginApplication& application, pshost::FilterRecord& record,
                        pshost::PIActionDescriptor descriptor, int16_t code) {
    // The caller has checked that descriptorParameters and readDescriptorProcs are not null. A
    // code other than 0 passed in skips the reading loop but not the clean-up, so the handle is
    // still given back and that code is returned.
    pshost::PIDescriptorParameters& parameters = *record.descriptorParameters;
    const pshost::ReadDescriptorProcs& procs = *parameters.readDescriptorProcs;
    std::vector<CValue>& values = application.GetSession()->values.entries;
    std::vector<uint32_t> keys;
    // Room for the two entries added after the parameters' keys: the legacy key and the closing 0.
    keys.reserve(values.size() + 2);
    for (const CValue& value : values) {
        keys.push_back(static_cast<uint32_t>(value.key));
    }
    keys.push_back(kLegacyKey);
    // The host is given no count; the 0 marks the end of the key list.
    keys.push_back(0);
    pshost::PIReadDescriptor token =
        procs.openReadDescriptorProc
            ? procs.openReadDescriptorProc(parameters.descriptor, keys.data())
            : nullptr;
    if (token) {
        uint32_t key = 0;
        uint32_t type = 0;
        int32_t flags = 0;
        while (code == 0 && procs.getKeyProc && procs.getKeyProc(token, &key, &type, &flags)) {
            CValue* parameter = application.FindSessionValue(key);
            // Every key must belong to a session value. The legacy key is offered to the host as
            // well, so if the host reports it and the session has no such value, the reading ends
            // here.
            if (!parameter) {
                code = kUnknownClassicKey;
                break;
            }
            // The reset comes before the read, and value starts at the default, so a failed read
            // leaves the parameter at its default instead of at what the preset text had set.
            StoreBoth(*parameter, parameter->defaultValue);
            int32_t value = parameter->defaultValue;
            code = ReadClassicValue(procs, token, *parameter, descriptor, value);
            // Recorded numbers may lie outside the range, which is enforced here: with a range of
            // 0 to 100, 250 becomes 100 and -5 becomes 0.
            if (value > parameter->max) {
                value = parameter->max;
            }
            if (value < parameter->min) {
                value = parameter->min;
            }
            StoreBoth(*parameter, value);
        }
        // The host's answer at the close, unless the reading stopped for its own reason.
        const pshost::OSErr closed =
            procs.closeReadDescriptorProc ? procs.closeReadDescriptorProc(token) : 0;
        // The token is closed even after a failed read, but the earlier code is the one returned.
        if (code == 0) {
            code = closed;
        }
    }
    if (record.handleProcs && record.handleProcs->disposeProc) {
        record.handleProcs->disposeProc(parameters.descriptor);
    }
    // Cleared so that nothing uses the handle after its disposal. ReadScriptParameters therefore
    // has to finish its own use of the handle before it calls this function.
    parameters.descriptor = nullptr;
    return code;
}

// The preset text of one set of values, in the ANSI code page.
std::string PresetText(CPSPluginApplication& application, const CValueDataList& values,
                       std::u16string_view name) {
    // The id comes from the session's selected settings, not from the values passed in, so all
    // texts made for one output carry the same id.
    CPreset preset;
    preset.SetPresetOwner(&application);
    preset.entries = values.entries;
    preset.SetId(SessionValue(application, kSelection, 0));
    preset.SetName(std::u16string(name));
    std::u16string text;
    preset.WritePreset(text, &application.GetSession()->values, kRecordedContext);
    return WideToAnsi(text);
}

CValueDataList SessionSnapshot(CPSPluginApplication& application) {
    CValueDataList values;
    for (const CValue& value : application.GetSession()->values.entries) {
        // The cast keeps only the value data that a preset stores and leaves out what CValue adds.
        // The result is a copy, independent of later changes to the session.
        values.entries.push_back(static_cast<const CValueData&>(value));
    }
    return values;
}

}  // namespace

std::vector<std::string> PresetsFromPreviews(CPSPluginApplication& application,
                                             CPreviewManager& previews) {
    if (!application.GetScriptingStyle().presetsFromPreviews ||
        SessionValue(application, kOutputMode, 0) == 0 ||
        !application.FindSessionValue(kOutputType)) {
        return {};
    }
    const bool all = SessionValue(application, kOutputAll, 0) != 0;
    const int32_t shown = previews.VisibleCount();
    if (shown < 1) {
        return {};
    }
    // Has to come before the texts are made: they are written from the previews' stored values,
    // which would otherwise lack the latest changes to the current preview.
    previews.StoreCurrentPreview();
    std::vector<int32_t> chosen;
    if (all) {
        for (int32_t n = 0; n < shown; ++n) {
            chosen.push_back(n);
        }
    } else {
        chosen.push_back(previews.GetSelection());
    }
    std::vector<std::string> texts;
    const std::u16string_view product = application.GetProduct().name;
    for (const int32_t n : chosen) {
        const PreviewRecord* preview = previews.GetVisiblePreview(n);
        if (!preview) {
            // An empty text holds the place, so each text's position still matches its entry in
            // chosen, and the result is not empty even when the only chosen preview is not shown.
            texts.emplace_back();
            continue;
        }
        std::u16string name(product);
        name += u' ';
        // Names count from 1: index 0 gives the product's name followed by 1.
        name += AnsiToWide(std::to_string(n + 1));
        texts.push_back(PresetText(application, preview->values, name));
    }
    return texts;
}

int16_t ReadScriptParameters(CPSPluginApplication& application, bool* showDialog) {
    if (!showDialog) {
        return pshost::kErrMissingParameter;
    }
    *showDialog = true;
    pshost::FilterRecord* record = application.GetRecord();
    if (!record || !record->descriptorParameters) {
        return 0;
    }
    pshost::PIDescriptorParameters& parameters = *record->descriptorParameters;
    int16_t code = 0;
    OwnedDescriptor descriptor;
    if (parameters.descriptor) {
        const pshost::PSActionDescriptorProcs& suite = DescriptorSuite();
        pshost::PIActionDescriptor made = nullptr;
        if (const pshost::SPErr error = suite.HandleToDescriptor(parameters.descriptor, &made);
            error != 0 || !made) {
            // A call that reports success but delivers no descriptor is turned into a parameter
            // error, so that code is not left at 0.
            code = HostResultCode(error != 0 ? error : pshost::kParamErr);
        } else {
            descriptor.reset(made);
            const std::string bytes = ReadPresetBytes(made, code);
            uint8_t hasConsoleFlag = 0;
            int32_t consoleFlag = 0;
            // The flag is read whether or not the preset text could be, and is set only after the
            // text is applied, so the text cannot undo it.
            const bool readConsoleFlag =
                suite.HasKey(made, kRunFromConsole, &hasConsoleFlag) == 0 && hasConsoleFlag &&
                suite.GetInteger(made, kRunFromConsole, &consoleFlag) == 0;
            if (!bytes.empty()) {
                ApplyPresetText(application, bytes);
            }
            if (readConsoleFlag && consoleFlag == 1) {
                if (CValue* flag = application.FindSessionValue(kRunFromConsole)) {
                    flag->SetValue(1);
                }
            }
        }
    }
    *showDialog = parameters.playInfo == pshost::kPlugInDialogDisplay;
    if (parameters.readDescriptorProcs && parameters.descriptor) {
        const ScriptingStyle& style = application.GetScriptingStyle();
        // Runs after the preset text, so a parameter recorded both ways ends with its classic
        // value. The descriptor object made above stays alive through this call, while the handle
        // it was made from is disposed of inside.
        code = ReadClassicKeys(application, *record,
                               style.enumeratedClassicKeys ? descriptor.get() : nullptr, code);
        // The session itself never works with the layered form: a 3 from the preset text or a
        // classic key becomes 1 here, even when the reading ended with an error.
        if (style.layeredOutputMode) {
            CValue* output = application.FindSessionValue(kOutputMode);
            if (output && CurrentValue(*output) == kLayeredNewLayer) {
                output->SetValue(1);
            }
        }
    }
    return code;
}

int16_t WriteScriptParameters(CPSPluginApplication& application) {
    pshost::FilterRecord* record = application.GetRecord();
    if (!record || !record->descriptorParameters ||
        !record->descriptorParameters->writeDescriptorProcs) {
        return 0;
    }
    const pshost::PSActionDescriptorProcs& suite = DescriptorSuite();
    pshost::PIActionDescriptor made = nullptr;
    if (const pshost::SPErr error = suite.Make(&made); error != 0 || !made) {
        return HostResultCode(error != 0 ? error : pshost::kParamErr);
    }
    // Owned from here on, so each return below frees the descriptor, the successful one included.
    OwnedDescriptor descriptor(made);
    const ScriptingStyle& style = application.GetScriptingStyle();
    const int32_t outputMode = SessionValue(application, kOutputMode, 0);
    const bool onLayer = record->documentInfo && record->documentInfo->targetLayer;
    // Only mode 1 is changed, and only on a layer: 1 becomes 3, while 0 or 2 is recorded as it is.
    const int32_t recordedMode =
        style.layeredOutputMode && outputMode == 1 && onLayer ? kLayeredNewLayer : outputMode;
    if (const pshost::SPErr error = suite.PutInteger(descriptor.get(), kOutputMode, recordedMode)) {
        return HostResultCode(error);
    }
    std::vector<std::string> texts = application.GetPreviewPresets();
    // Texts kept from the previews take precedence. Without them the session's current values give
    // the single text, and 'pdOt' is not recorded.
    if (!texts.empty()) {
        if (const pshost::SPErr error =
                suite.PutInteger(descriptor.get(), kOutputType, outputMode)) {
            return HostResultCode(error);
        }
    } else {
        texts.push_back(PresetText(application, SessionSnapshot(application), style.presetName));
    }
    std::string joined;
    // The separator goes before each text but the first, so texts A and B give 3 bytes, A NUL B,
    // and an empty text between them gives A NUL NUL B.
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) {
            joined += '\0';
        }
        joined += texts[i];
    }
    // The size is passed explicitly because the data may contain NUL bytes and has none at its
    // end.
    if (const pshost::SPErr error = suite.PutData(
            descriptor.get(), kPresetTexts, static_cast<int32_t>(joined.size()), joined.data())) {
        return HostResultCode(error);
    }
    // A failure here does not stop the recording: the handle is still made and handed over, and
    // the code is returned at the end unless AsHandle fails first. A session without an opacity
    // value records 100.
    const pshost::SPErr opacity =
        suite.PutInteger(descriptor.get(), kOpacity, SessionValue(application, kOpacity, 100));
    pshost::PIDescriptorHandle handle = nullptr;
    if (const pshost::SPErr error = suite.AsHandle(descriptor.get(), &handle); error != 0) {
        return HostResultCode(error);
    }
    // Set only once the handle exists, so an earlier failure leaves the host's record untouched.
    record->descriptorParameters->descriptor = handle;
    record->descriptorParameters->recordInfo = pshost::kPlugInDialogOptional;
    return HostResultCode(opacity);
}

}  // namespace qv::plugin
