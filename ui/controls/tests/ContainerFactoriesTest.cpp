/*
 * Checks that a container's factory calls create a child, attach it and hand it back, and that
 * they return null once the container holds 1024 children.
 */
#include <gtest/gtest.h>

#include "platform/ui/WidgetApplication.h"
#include "ui/controls/CFilterCheckbox.h"
#include "ui/controls/CFilterLabel.h"
#include "ui/controls/CGenericContainer.h"

namespace qv::controls::test {
namespace {

TEST(ContainerFactoriesTest, LabelsAndImageCheckBoxesAreAddedOrNullWhenRefused) {
    ASSERT_TRUE(qv::platform::EnsureWidgetApplication());
    CGenericContainer root(nullptr, nullptr);
    CFilterLabel* label = root.AddLabel(u"Radius");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetParent(), &root);
    EXPECT_EQ(label->GetText(), u"Radius");
    int32_t shown = 0;
    CImageCheckbox* box = root.AddImageCheckbox(u"Show", &shown);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetHeight(), 26);
    EXPECT_EQ(root.ChildCount(), 2);
    box->OnClick({});
    EXPECT_EQ(shown, 1);  // bound to the caller's int
    // The label and the check box already count, so 1022 plain controls fill the container to
    // 1024; after that both calls give null instead of a child.
    while (root.ChildCount() < 1024)
        root.AddChildOrDelete(new CGenericControl(&root, nullptr));
    EXPECT_EQ(root.AddLabel(u"x"), nullptr);
    EXPECT_EQ(root.AddImageCheckbox(u"x", &shown), nullptr);
}

}  // namespace
}  // namespace qv::controls::test
