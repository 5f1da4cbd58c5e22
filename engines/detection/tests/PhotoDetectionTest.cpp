/*
 * Runs the whole detection sequence on real photos and on made-up pictures, and checks the boxes,
 * masks, points and tones it produces. The fixture loads the models once into the shared FaceApi,
 * and Run then passes one picture through the five operations, collecting their output in a
 * PhotoResult. Two coordinate systems meet here: masks are measured in pixels of the detection
 * image, while face boxes and regions are in picture pixels, twice as large at scale 2. The last
 * tests call single operations with input they cannot handle and check what is left in the maps.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <opencv2/imgproc.hpp>

#include "compute/xBuffer.h"
#include "engines/detection/FaceApi.h"
#include "engines/detection/FaceMaskTables.h"
#include "engines/detection/tests/DetectionTestSupport.h"
#include "platform/resources/ResourceModule.h"

namespace {

using detection_test::TestPicture;

// Everything detection makes of one photo, through FaceApi as the product runs it.
struct PhotoResult {
    // Kept beside the results so that a test can run an operation again on the same picture.
    TestPicture picture;
    FaceMap faces;
    FaceFeatureData features;
    // One return value for each call in Run, in the order of the calls. They are independent: a
    // later operation is still tried after an earlier one failed.
    bool detected = false;
    bool segmented = false;
    bool persons = false;
    bool colours = false;
    bool aligned = false;
};

// One device and one set of loaded models serve the whole suite. The tests reach them through
// GetFaceApi, whose object holds them from SetUpTestSuite to TearDownTestSuite.
class PhotoDetection : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Ownership passes to the raw static pointer, which TearDownTestSuite deletes.
        device_ = detection_test::MakeDevice().release();
        FaceApi* api = GetFaceApi();
        api->SetDevice(device_);
        // The result is only recorded here; SetUp asserts it, so a failed load is reported by each
        // test that runs. The person model is not tried when the face models fail.
        loaded_ = api->LoadFaceModels(qv::platform::CurrentResourceModule()) &&
                  api->LoadPersonModel(qv::platform::CurrentResourceModule());
    }
    static void TearDownTestSuite() {
        // The API has to let go of the device before it is deleted, or it would keep a dangling
        // pointer.
        GetFaceApi()->SetDevice(nullptr);
        delete device_;
    }
    void SetUp() override {
        // Checked before the models, so without the photo directory the tests count as skipped
        // even if loading failed.
        if (!std::filesystem::exists(QV_TESTDATA_DIR)) {
            GTEST_SKIP() << "no test photos";
        }
        ASSERT_TRUE(loaded_);
    }

    // The order matters: detection fills the face map that segmentation reads, and colours and
    // alignment work on the masks stored in the feature map. The scale 2.0f has to agree with the
    // boxes, which are in picture pixels.
    static PhotoResult Run(TestPicture picture) {
        PhotoResult r;
        r.picture = std::move(picture);
        FaceApi* api = GetFaceApi();
        r.detected = api->DetectFaces(&r.picture.image, 50, r.faces);
        r.segmented = api->SegmentFaceFeatures(&r.picture.image, r.faces, 2.0f, r.features);
        r.persons = api->DetectPersons(&r.picture.image, r.faces, 2.0f, r.features);
        r.colours = api->MeasureFaceColors(&r.picture.image, r.faces, r.features);
        r.aligned = api->AlignFaces(r.features, r.faces);
        return r;
    }
    static PhotoResult RunPhoto(const char* name) {
        TestPicture picture = detection_test::PhotoPicture(name, device_);
        // An EXPECT, because the ASSERT macros return without a value and cannot be used in a
        // function that returns one.
        EXPECT_FALSE(picture.pixels.empty()) << name;
        return Run(std::move(picture));
    }

    // The result is a view of the image's own memory, so the PhotoResult must outlive it. A
    // missing key or id makes at() throw, which ends the test as a failure.
    static cv::Mat Mask(const PhotoResult& r, int64_t key, int32_t id) {
        return qv::cvmodel::ViewMask(r.features.at(key).at(id).image.get());
    }

    static qv::parallel::x_device* device_;
    static bool loaded_;
};

qv::parallel::x_device* PhotoDetection::device_ = nullptr;
bool PhotoDetection::loaded_ = false;

// Whether the box (x, y, w, h) lies within tolerance of the expected one.
void ExpectNear(const cv::Rect& actual, const cv::Rect& expected, int tolerance, const char* what) {
    // Compares edges, not sizes: with tolerance 8 the left edge may be 8 too low and the right
    // edge 8 too high, so a width can differ by up to 16.
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.x + actual.width, expected.x + expected.width, tolerance) << what;
    EXPECT_NEAR(actual.y + actual.height, expected.y + expected.height, tolerance) << what;
}

// Regions measured once on the 512 x 512 photos (detection pixels) and looked at as
// images: eyes, lips and nose where the photo shows them.
TEST_F(PhotoDetection, GraceHopperGivesOneFaceWithItsFeatures) {
    const PhotoResult r = RunPhoto("grace_hopper_512x512.jpg");
    ASSERT_TRUE(r.detected);
    // The face under key 0 and the whole-image entry.
    ASSERT_EQ(r.faces.size(), 2u);
    const FaceRecord& face = r.faces.at(0);
    // The face lies at about x 172 .. 352, y 120 .. 314 of the photo, twice that in the
    // picture the scale 2 stands for.
    EXPECT_LE(face.box.left, 344);
    EXPECT_LE(face.box.top, 240);
    EXPECT_GE(face.box.right, 704);
    EXPECT_GE(face.box.bottom, 628);
    // The four bounds above force a square box to a side of at least 628 - 240 = 388, so the side
    // must lie between 388 and 459, well under the picture's 1024.
    EXPECT_LT(face.box.right - face.box.left, 460) << "the box is the face, not the picture";
    EXPECT_EQ(face.box.right - face.box.left, face.box.bottom - face.box.top) << "squared";
    EXPECT_GT(face.score, 0.8f);
    EXPECT_EQ(face.index, 0);

    ASSERT_TRUE(r.segmented);
    // This mask covers the whole detection image, so its rectangle needs no offset, unlike the
    // cropped nose mask below.
    ExpectNear(cv::boundingRect(Mask(r, 0, 7)), {201, 165, 124, 15}, 8, "eyes");
    ExpectNear(cv::boundingRect(Mask(r, 0, 9)), {232, 251, 73, 22}, 8, "lips");
    // The nose mask covers the face's region at half size: region left / 2 is its origin.
    const cv::Rect nose =
        cv::boundingRect(Mask(r, 0, 4)) + cv::Point(face.region.left / 2, face.region.top / 2);
    ExpectNear(nose, {236, 166, 60, 69}, 8, "nose");
    ExpectNear(cv::boundingRect(Mask(r, 0, 2)), {172, 120, 180, 194}, 8, "face skin");
}

TEST_F(PhotoDetection, AstronautGivesOneFaceWithItsFeatures) {
    const PhotoResult r = RunPhoto("astronaut.png");
    ASSERT_TRUE(r.detected);
    ASSERT_EQ(r.faces.size(), 2u);
    const FaceRecord& face = r.faces.at(0);
    // The face spans x 179 .. 272 and y 71 .. 176 in the photo; the factor 2 turns these into
    // picture pixels, for example a right edge of 2 * 272 = 544.
    EXPECT_LE(face.box.left, 2 * 179);
    EXPECT_LE(face.box.top, 2 * 71);
    EXPECT_GE(face.box.right, 2 * (179 + 93));
    EXPECT_GE(face.box.bottom, 2 * (71 + 105));
    EXPECT_LT(face.box.right - face.box.left, 300);

    ExpectNear(cv::boundingRect(Mask(r, 0, 7)), {194, 97, 62, 10}, 6, "eyes");
    ExpectNear(cv::boundingRect(Mask(r, 0, 9)), {201, 138, 45, 17}, 6, "lips");
    // A cropped mask starts at the region's corner: with a region left of 300, column 10 of the
    // mask would be column 160 of the detection image.
    const cv::Rect nose =
        cv::boundingRect(Mask(r, 0, 4)) + cv::Point(face.region.left / 2, face.region.top / 2);
    ExpectNear(nose, {208, 100, 30, 34}, 6, "nose");
}

TEST_F(PhotoDetection, EveryMaskIsAllocatedAtItsSize) {
    const PhotoResult r = RunPhoto("grace_hopper_512x512.jpg");
    ASSERT_TRUE(r.segmented && r.persons);
    const FaceRecord& face = r.faces.at(0);
    // Half the region, rounded to the nearest pixel: a width of 301 gives 150.5 + 0.5 = 151, where
    // plain truncation would give 150.
    const int cropWidth = static_cast<int>((face.region.right - face.region.left) / 2.0f + 0.5f);
    const int cropHeight = static_cast<int>((face.region.bottom - face.region.top) / 2.0f + 0.5f);
    for (const FaceMaskDefinition& definition : FaceMaskTable) {
        const FaceMaskEntry& entry = r.features.at(0).at(definition.id);
        const cv::Mat mask = qv::cvmodel::ViewMask(entry.image.get());
        ASSERT_FALSE(mask.empty()) << "mask " << definition.id;
        EXPECT_EQ(entry.image->GetFormat(), 0x413);
        EXPECT_EQ(entry.cropped, definition.cropped);
        const cv::Size expected =
            definition.cropped ? cv::Size(cropWidth, cropHeight) : cv::Size(512, 512);
        EXPECT_EQ(mask.size(), expected) << "mask " << definition.id;
        // The engine reads the masks by rows: every row of the buffer is the view's row.
        for (int y = 0; y < mask.rows; ++y) {
            ASSERT_EQ(entry.image->GetBuffer()->RowPointer(y), mask.ptr(y))
                << "mask " << definition.id << " row " << y;
        }
    }
    // Masks 11 and 12 are allocated like the others but have no pixel set for this face.
    EXPECT_EQ(cv::countNonZero(Mask(r, 0, 11)), 0);
    EXPECT_EQ(cv::countNonZero(Mask(r, 0, 12)), 0);
    for (const PersonMaskDefinition& definition : PersonMaskTable) {
        EXPECT_EQ(Mask(r, kWholeImageKey, definition.id).size(), cv::Size(512, 512));
    }
}

TEST_F(PhotoDetection, PersonMasksFollowThePerson) {
    const PhotoResult r = RunPhoto("astronaut.png");
    ASSERT_TRUE(r.persons);
    // Mask 13 is the background: clear over the person, set around her.
    const cv::Mat background = Mask(r, kWholeImageKey, 13);
    // Points are x, y in the 512 x 512 detection image.
    const cv::Point inside[] = {{225, 120}, {200, 300}, {150, 450}, {380, 420}};
    for (const cv::Point& p : inside) {
        EXPECT_EQ(background.at<uint8_t>(p), 0) << p;
    }
    const cv::Point outside[] = {{20, 20}, {480, 30}, {330, 60}};
    for (const cv::Point& p : outside) {
        EXPECT_EQ(background.at<uint8_t>(p), 255) << p;
    }
    // Body skin and hair come from one class each the network never produces.
    EXPECT_EQ(cv::countNonZero(Mask(r, kWholeImageKey, 10)), 0);
    // The comparison yields 255 wherever the two masks differ, so a count of 0 means that 14 and
    // 15 are equal pixel for pixel.
    EXPECT_EQ(cv::countNonZero(Mask(r, kWholeImageKey, 14) != Mask(r, kWholeImageKey, 15)), 0);
}

TEST_F(PhotoDetection, AlignmentAndToneOfARealFace) {
    const PhotoResult r = RunPhoto("grace_hopper_512x512.jpg");
    ASSERT_TRUE(r.aligned && r.colours);
    const FaceRecord& face = r.faces.at(0);
    EXPECT_LT(std::abs(face.angle), 10.0f);
    const FaceMaskEntry& eyes = r.features.at(0).at(6);
    // Each eye has its own four points, both sets stored with mask 6; the third set is stored with
    // mask 4.
    ASSERT_EQ(eyes.pointsA.size(), 4u);
    ASSERT_EQ(eyes.pointsB.size(), 4u);
    EXPECT_LT(eyes.pointsA[0].x, eyes.pointsB[0].x) << "A is the left eye";
    EXPECT_EQ(r.features.at(0).at(4).pointsC.size(), 4u);
    EXPECT_GE(face.tone, 1.5f);
    EXPECT_LE(face.tone, 2.5f);
    EXPECT_NE(r.features.at(kWholeImageKey).at(13).gain, 0.0f);
}

TEST_F(PhotoDetection, PicturesWithoutAPersonGiveOnlyTheWholeImage) {
    for (int kind = 0; kind < 2; ++kind) {
        TestPicture picture = detection_test::FlatPicture(300, 200, 90, 120, 150, device_);
        if (kind == 1) {
            for (size_t i = 0; i < picture.pixels.size(); ++i) {
                // A ramp from left to right: i / 3 is the pixel, modulo 300 its column, so column
                // 0 gets 0, column 150 gets 127 and column 299 gets 255, equal in all three
                // channels.
                picture.pixels[i] = static_cast<uint8_t>((i / 3) % 300 * 255 / 299);
            }
        }
        const PhotoResult r = Run(std::move(picture));
        EXPECT_FALSE(r.detected) << kind;
        ASSERT_EQ(r.faces.size(), 1u);
        // Even when no face is found, detection stores this entry: 300 x 200 at scale 2 gives 600
        // x 400.
        EXPECT_EQ(r.faces.at(kWholeImageKey).box, (FaceRect{0, 0, 600, 400}));
        EXPECT_EQ(r.faces.at(kWholeImageKey).region, (FaceRect{0, 0, 600, 400}));
        EXPECT_EQ(r.faces.at(kWholeImageKey).tone, 2.0f);
        EXPECT_FALSE(r.segmented) << "only the whole-image entry";
        EXPECT_TRUE(r.persons);
        EXPECT_FALSE(r.colours) << "fewer than two face map entries";
        EXPECT_FALSE(r.aligned);
        // The one entry holds the person masks; segmentation adds nothing when there is no face to
        // work on.
        EXPECT_EQ(r.features.size(), 1u);
    }
}

TEST_F(PhotoDetection, SegmentingAgainReplacesEveryMaskImage) {
    PhotoResult r = RunPhoto("astronaut.png");
    ASSERT_TRUE(r.segmented);
    // Holding this pointer keeps the first image alive after the map drops it. Its pixels can
    // still be compared, and the new image cannot be given the same address.
    const auto first = r.features.at(0).at(3).image;
    ASSERT_TRUE(GetFaceApi()->SegmentFaceFeatures(&r.picture.image, r.faces, 2.0f, r.features));
    const auto second = r.features.at(0).at(3).image;
    EXPECT_NE(first, second);
    EXPECT_EQ(
        cv::countNonZero(qv::cvmodel::ViewMask(first.get()) != qv::cvmodel::ViewMask(second.get())),
        0)
        << "same photo, same mask";
}

TEST_F(PhotoDetection, AFaceThatCannotBeSegmentedFailsWithEmptyMasks) {
    TestPicture picture = detection_test::PhotoPicture("astronaut.png", device_);
    FaceMap faces;
    faces[kWholeImageKey] = FaceRecord{};
    // Set by hand to force the failure. At scale 2 the box starts at detection pixel 1000, far
    // beyond column 511.
    faces[0].box = {2000, 2000, 2100, 2100};  // outside the 1024 x 1024 picture
    faces[0].region = faces[0].box;
    faces[0].index = 0;
    FaceFeatureData features;
    EXPECT_FALSE(GetFaceApi()->SegmentFaceFeatures(&picture.image, faces, 2.0f, features));
    // The masks are allocated before the face turns out to be unusable, so after this failure a
    // reader finds every id, each with an all-zero mask.
    ASSERT_EQ(features[0].size(), FaceMaskTable.size());
    for (const auto& [id, entry] : features[0]) {
        const cv::Mat mask = qv::cvmodel::ViewMask(entry.image.get());
        ASSERT_FALSE(mask.empty()) << "mask " << id << " is allocated";
        EXPECT_EQ(cv::countNonZero(mask), 0) << "mask " << id;
    }

    // Without a device no mask could be made: both operations refuse at once.
    picture.image.device = nullptr;
    // A fresh map shows the difference from the failure above: a refusal for want of a device adds
    // no entries at all.
    FaceFeatureData none;
    EXPECT_FALSE(GetFaceApi()->SegmentFaceFeatures(&picture.image, faces, 2.0f, none));
    EXPECT_FALSE(GetFaceApi()->DetectPersons(&picture.image, faces, 2.0f, none));
    EXPECT_TRUE(none.empty());
}

TEST_F(PhotoDetection, ElongatedPicturesFailCleanly) {
    // A picture 1100 wide and a single row high. Both operations must answer false for it without
    // throwing.
    TestPicture picture = detection_test::FlatPicture(1100, 1, 50, 60, 70, device_);
    FaceMap faces;
    faces[kWholeImageKey] = FaceRecord{};
    FaceFeatureData features;
    EXPECT_FALSE(GetFaceApi()->DetectPersons(&picture.image, faces, 2.0f, features));
    // The person masks exist and read as empty.
    for (const PersonMaskDefinition& definition : PersonMaskTable) {
        // The key -1 reaches the same entry as kWholeImageKey. The masks keep the picture's own
        // size, 1100 x 1, although no person was segmented.
        const cv::Mat mask = qv::cvmodel::ViewMask(features.at(-1).at(definition.id).image.get());
        ASSERT_EQ(mask.size(), cv::Size(1100, 1));
        EXPECT_EQ(cv::countNonZero(mask), 0);
    }
    EXPECT_FALSE(GetFaceApi()->DetectFaces(&picture.image, 50, faces));
}

}  // namespace
