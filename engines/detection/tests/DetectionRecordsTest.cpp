/*
 * Pins down the default fields of the detection records, the contents of the two mask tables, and
 * the answers of the face API and its helper when a model, an image or a map entry is missing. The
 * helper behind the API is shared by the whole process, so the failure tests build one of their
 * own, and the test that stores a device in the shared one clears it again.
 */
#include <gtest/gtest.h>

#include <set>

#include "engines/detection/FaceApi.h"
#include "engines/detection/FaceMaskTables.h"

namespace {

TEST(DetectionRecords, RecordsMadeByALookupHaveTheDefaultFields) {
    FaceMap faces;
    // The lookup itself creates the record under key 3, so the checks below see the fields as a
    // new record has them.
    const FaceRecord& face = faces[3];
    EXPECT_EQ(face.box, FaceRect{});
    EXPECT_EQ(face.region, FaceRect{});
    EXPECT_EQ(face.weight, 1.0f);
    EXPECT_EQ(face.index, -1);
    EXPECT_EQ(face.tone, 0.0f);
    EXPECT_EQ(face.angle, 0.0f);
    EXPECT_TRUE(face.settings.empty());

    FaceFeatureData features;
    const FaceMaskEntry& entry = features[0][6];
    EXPECT_EQ(entry.image, nullptr);
    EXPECT_EQ(entry.cropped, 1);
    EXPECT_EQ(entry.gain, 0.0f);
    EXPECT_TRUE(entry.pointsA.empty() && entry.pointsD.empty());

    MASK_HSLL colours;
    const MASK_HSLL_RANGE& range = colours[0];
    EXPECT_EQ(range.hue, 100);
    EXPECT_EQ(range.saturation, 50);
    EXPECT_EQ(range.luminance, 50);
    EXPECT_EQ(range.latitude, 50);
    EXPECT_EQ(range.hueFuzziness, 50);
    EXPECT_EQ(range.lumaFuzziness, 50);
}

TEST(DetectionRecords, FaceMaskTableUnitesTheListedClasses) {
    struct Case {
        int32_t id;
        uint8_t cropped;
        std::set<int> classes;
    };
    // Rows are compared with the table by position, so a reordered table fails as well as a
    // changed one.
    const Case cases[] = {
        {1, 1, {4, 3}}, {2, 0, {4, 1, 8, 3, 7}}, {3, 1, {4, 2, 6, 1, 3, 8}},
        {4, 1, {3}},    {5, 0, {3, 1, 8}},       {6, 1, {2}},
        {7, 0, {2}},    {8, 1, {6, 1, 8, 7}},    {9, 0, {6, 1, 8}},
        {11, 1, {11}},  {12, 1, {11}},
    };
    // Stops the test on a different size, because the loop indexes both tables with the same i.
    ASSERT_EQ(FaceMaskTable.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const FaceMaskDefinition& definition = FaceMaskTable[i];
        EXPECT_EQ(definition.id, cases[i].id);
        EXPECT_EQ(definition.cropped, cases[i].cropped) << "mask " << definition.id;
        // Trying every byte value catches a class too many as well as a missing one: mask 4 must
        // accept 3 and refuse the other 255.
        for (int label = 0; label < 256; ++label) {
            EXPECT_EQ(definition.HasClass(label), cases[i].classes.count(label) == 1)
                << "mask " << definition.id << " class " << label;
        }
    }
}

TEST(DetectionRecords, PersonMaskTableNamesOneClassPerMask) {
    // Pairs of mask id and person class. Masks 14 and 15 share class 1, so a class does not
    // identify a mask.
    const std::pair<int32_t, int> expected[] = {{10, 2}, {13, 0}, {14, 1}, {15, 1}};
    ASSERT_EQ(PersonMaskTable.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(PersonMaskTable[i].id, expected[i].first);
        EXPECT_EQ(PersonMaskTable[i].personClass, expected[i].second);
    }
}

TEST(FaceApiTest, IsOneInstanceOverTheProcessHelper) {
    EXPECT_EQ(GetFaceApi(), GetFaceApi());
    EXPECT_EQ(&qv::fd::api::helper::Instance(), &qv::fd::api::helper::Instance());
}

TEST(FaceApiTest, IsEmptyCountsTheWholeImageEntry) {
    FaceMap faces;
    EXPECT_TRUE(GetFaceApi()->IsEmpty(faces));
    faces[kWholeImageKey] = FaceRecord{};
    EXPECT_FALSE(GetFaceApi()->IsEmpty(faces));

    FaceFeatureData features;
    EXPECT_TRUE(GetFaceApi()->IsEmpty(features));
    // The bare lookup inserts the key with nothing under it, and that already counts as not empty.
    features[kWholeImageKey];
    EXPECT_FALSE(GetFaceApi()->IsEmpty(features));
}

// A helper of its own, with no model loaded: every operation fails without touching what
// it would fill, except face detection, which never runs without its detector either.
TEST(DetectionHelper, OperationsWithoutTheirModelFail) {
    // Separate from the process helper, so models loaded there by other code cannot change the
    // outcome.
    qv::fd::api::helper helper;
    DetectionImage image;
    FaceMap faces;
    faces[kWholeImageKey] = FaceRecord{};
    faces[0] = FaceRecord{};
    FaceFeatureData features;

    EXPECT_FALSE(helper.DetectFaces(&image, 50, faces));
    EXPECT_EQ(faces.size(), 2u) << "the map is kept when the detector is missing";
    EXPECT_FALSE(helper.SegmentFaceFeatures(&image, faces, 2.0f, features));
    EXPECT_FALSE(helper.DetectPersons(&image, faces, 2.0f, features));
    EXPECT_TRUE(features.empty());
}

TEST(DetectionHelper, NullImagesAndShortMapsFail) {
    qv::fd::api::helper helper;
    FaceMap faces;
    faces[kWholeImageKey] = FaceRecord{};
    FaceFeatureData features;
    // Creates a default entry for mask 13. The features are then not empty, which leaves the short
    // face map as the reason AlignFaces fails below.
    features[kWholeImageKey][13];
    EXPECT_FALSE(helper.DetectFaces(nullptr, 50, faces));
    EXPECT_FALSE(helper.MeasureFaceColors(nullptr, faces, features));
    EXPECT_FALSE(helper.AlignFaces(features, faces)) << "only the whole-image entry";
    // With a second face entry the map is long enough, so the next failure comes from the empty
    // features.
    faces[0] = FaceRecord{};
    FaceFeatureData none;
    EXPECT_FALSE(helper.AlignFaces(none, faces));
    DetectionImage image;
    EXPECT_FALSE(helper.MeasureFaceColors(&image, faces, none));
}

TEST(DetectionHelper, SetDeviceStoresTheDeviceInTheProcessHelper) {
    // A made-up address that is compared but not dereferenced here. The reset to null at the end
    // keeps later users of the process helper from picking it up.
    auto* device = reinterpret_cast<qv::parallel::x_device*>(0x1000);
    qv::fd::api::helper* helper = GetFaceApi()->SetDevice(device);
    EXPECT_EQ(helper, &qv::fd::api::helper::Instance());
    EXPECT_EQ(helper->GetDevice(), device);
    GetFaceApi()->SetDevice(nullptr);
}

}  // namespace
