#pragma once
// What the preview tests share: the film-grain run fixture (a device with the engine's
// kernels and test pictures) on the UI loop, the engine's parameters as a value list with
// their defaults, and waiting for the queue's deliveries by pumping the loop.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "engines/grain/KDParameterTable.h"
#include "engines/grain/tests/KDRunFixture.h"
#include "foundation/CValueList.h"
#include "platform/loop/UiLoop.h"
#include "platform/loop/tests/PumpUntil.h"
#include "ui/viewer/FilterQueue.h"

namespace previewtest {

using qv::filter::xImage;

inline constexpr int32_t kRgb8 = 0x502;

// Every engine parameter under the key the product gives it, with its engine index.
inline FilterQueue::EngineKeys EngineKeys() {
    FilterQueue::EngineKeys keys;
    const auto& table = qv::filter::processor::kd::KDParameterTable();
    for (int32_t id = 0; id < static_cast<int32_t>(table.size()); ++id)
        keys.emplace_back(table[static_cast<size_t>(id)].fourCC, id);
    return keys;
}

// The engine's parameters at their defaults, keyed as EngineKeys.
inline CValueList DefaultValues() {
    CValueList values;
    for (const auto& decl : qv::filter::processor::kd::KDParameterTable())
        values.entries.emplace_back(decl.fourCC, decl.min, decl.max, decl.defaultValue, decl.step,
                                    decl.scale);
    return values;
}

// The list with the value of the parameter at engine index id replaced (no range check).
inline CValueList With(CValueList values, int32_t id, int32_t value) {
    values.SetRawValue(
        qv::filter::processor::kd::KDParameterTable()[static_cast<size_t>(id)].fourCC, value);
    return values;
}

inline bool WaitFor(const std::function<bool()>& condition) {
    return qv::platform::test::PumpUntil(condition, std::chrono::seconds(60));
}

class PreviewFixture : public kdtest::KDRunFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(qv::platform::EnsureHeadlessApplication());
        KDRunFixture::SetUp();
    }
};

}  // namespace previewtest
