// Vectors, matrices and the camera: argument order, index formulas, rotation
// conventions, and the model-view matrix a camera leaves in OpenGL.
#include "math/camera.h"
#include "math/matrix.h"
#include "math/random.h"
#include "math/vector.h"
#include "support/test_display.h"

#include <gtest/gtest.h>

#include "platform/gl.h"

#include <array>
#include <cmath>
#include <vector>

namespace {

// Compares each component within tolerance. A tolerance of 0 demands an exact match, which the
// setter round-trips and the zero-vector case rely on.
void ExpectVec(const Vec3& got, float x, float y, float z, float tolerance = 1e-6f) {
    EXPECT_NEAR(got.x, x, tolerance);
    EXPECT_NEAR(got.y, y, tolerance);
    EXPECT_NEAR(got.z, z, tolerance);
}

TEST(Vectors, OperationsTakeOperandsFirstAndSubtractFirstFromSecond) {
    const Vec3 a = {1, 2, 3};
    const Vec3 b = {4, 6, 8};
    Vec3 out = {};
    // The first operand is subtracted from the second, so out is b - a = (4-1, 6-2, 8-3) = (3, 4,
    // 5).
    Vec3Sub(&a, &b, &out);
    ExpectVec(out, 3, 4, 5);
    Vec3Add(&a, &b, &out);
    ExpectVec(out, 5, 8, 11);
    Vec3Scale(&a, 2.5f, &out);
    ExpectVec(out, 2.5f, 5, 7.5f);
    // 1*4 + 2*6 + 3*8 = 40.
    EXPECT_FLOAT_EQ(Vec3Dot(&a, &b), 4 + 12 + 24);
    const Vec3 pythagoras = {3, 4, 12};
    // sqrt(9 + 16 + 144) = sqrt(169) = 13, exactly representable, so a float-equality check is
    // enough.
    EXPECT_FLOAT_EQ(Vec3Length(&pythagoras), 13);
}

TEST(Vectors, CrossProductFollowsTheRightHandRule) {
    struct Case {
        Vec3 a, b, expected;
    };
    // The first four cases are unit-axis products (x×y=z, y×x=-z, y×z=x, z×x=y). The last is
    // worked out in full: (2*6-3*5, 3*4-1*6, 1*5-2*4) = (-3, 6, -3).
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},   {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},   {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
    };
    for (const Case& c : cases) {
        Vec3 out = {};
        Vec3Cross(&c.a, &c.b, &out);
        ExpectVec(out, c.expected.x, c.expected.y, c.expected.z);
    }
}

TEST(Vectors, NormalizeMakesUnitLengthAndLeavesZeroAlone) {
    Vec3 v = {0, -3, 4};
    // Length is sqrt(9+16) = 5, so the components divide to (0, -0.6, 0.8).
    Vec3Normalize(&v);
    ExpectVec(v, 0, -0.6f, 0.8f);
    Vec3 zero = {0, 0, 0};
    // A zero vector must come back as exact zeros; a NaN from dividing by zero length would fail
    // EXPECT_NEAR.
    Vec3Normalize(&zero);
    ExpectVec(zero, 0, 0, 0, 0);
}

// Starts from identity because Mat4RotateAngles multiplies onto the matrix it is given (see
// RotateAnglesMultipliesOntoWhatIsThere). The result is the rotation alone.
Mat4 RotatedIdentity(float ax, float ay, float az) {
    Mat4 m;
    Mat4Identity(&m);
    Mat4RotateAngles(&m, ax, ay, az);
    return m;
}

TEST(Matrices, RotationAboutOneAxisAtATime) {
    // Index, expected value: m[4c + r] is row r, column c.
    using Entries = std::vector<std::pair<int, float>>;
    struct Case {
        float ax, ay, az;
        Entries entries;
    };
    // These are counter-clockwise rotations stored column by column. For 90° about z, row 1 col 0
    // (index 1) is sin = 1 and row 0 col 1 (index 4) is -1. About x, index 6 is 1 and index 9 is
    // -1. About y, index 8 is 1 and index 2 is -1.
    const Case cases[] = {
        {0, 0, 90, {{0, 0}, {1, 1}, {4, -1}, {5, 0}, {10, 1}, {15, 1}}},
        {90, 0, 0, {{0, 1}, {5, 0}, {6, 1}, {9, -1}, {10, 0}}},
        {0, 90, 0, {{0, 0}, {2, -1}, {5, 1}, {8, 1}, {10, 0}}},
        {0, 0, 0, {{0, 1}, {5, 1}, {10, 1}, {15, 1}, {1, 0}, {12, 0}}},
    };
    for (const Case& c : cases) {
        const Mat4 r = RotatedIdentity(c.ax, c.ay, c.az);
        for (auto [index, value] : c.entries) {
            // The angles and index are streamed so a failing entry can be told apart from the
            // others.
            EXPECT_NEAR(r.m[index], value, 1e-6f)
                << "angles " << c.ax << "," << c.ay << "," << c.az << " index " << index;
        }
    }
}

TEST(Matrices, MultiplyByIdentityOnEitherSideKeepsTheOther) {
    Mat4 identity;
    Mat4Identity(&identity);
    Mat4 other;
    for (int i = 0; i < 16; ++i) {
        // Distinct integers from -7 to 38 are exact in float, and multiplying by 0 and 1 adds no
        // rounding, so EXPECT_EQ can compare bit for bit.
        other.m[i] = static_cast<float>(i * 3 - 7);
    }
    Mat4 out;
    Mat4Multiply(&identity, &other, &out);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(out.m[i], other.m[i]);
    }
    Mat4Multiply(&other, &identity, &out);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(out.m[i], other.m[i]);
    }
}

TEST(Matrices, MultiplyAppliesTheSecondOperandAfterTheFirst) {
    // a translates by (5, 0, 0), b turns 90 degrees about z. out = b · a in
    // column order: the translation is turned too and ends up along y.
    Mat4 a;
    Mat4Identity(&a);
    a.m[12] = 5;
    const Mat4 b = RotatedIdentity(0, 0, 90);
    Mat4 out;
    Mat4Multiply(&a, &b, &out);
    EXPECT_NEAR(out.m[12], 0, 1e-5f);
    EXPECT_NEAR(out.m[13], 5, 1e-5f);
    // Reversed, the product is a·b: the rotation comes first and leaves the translation column at
    // (5, 0).
    Mat4Multiply(&b, &a, &out);
    EXPECT_NEAR(out.m[12], 5, 1e-5f);
    EXPECT_NEAR(out.m[13], 0, 1e-5f);
}

TEST(Matrices, RotateAnglesMatchesOpenGlRotationsZThenYThenX) {
    // A display is opened before any gl call, as the camera fixture also does.
    OpenTestDisplay();
    const float angles[][3] = {{30, 0, 0}, {0, -45, 0}, {10, 20, 30}, {90, 0, 70}, {-120, 33, 5}};
    for (const auto& a : angles) {
        // The model-view is reset for each angle set. glRotatef post-multiplies, so the three
        // calls build Rz·Ry·Rx, and a vertex is turned about x first.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glRotatef(a[2], 0, 0, 1);
        glRotatef(a[1], 0, 1, 0);
        glRotatef(a[0], 1, 0, 0);
        std::array<float, 16> gl = {};
        // OpenGL returns the matrix column by column, the same layout as Mat4::m, so entries are
        // compared index for index.
        glGetFloatv(GL_MODELVIEW_MATRIX, gl.data());
        const Mat4 r = RotatedIdentity(a[0], a[1], a[2]);
        for (int i = 0; i < 16; ++i) {
            EXPECT_NEAR(r.m[i], gl[i], 1e-5f) << a[0] << "," << a[1] << "," << a[2] << " #" << i;
        }
    }
}

TEST(Matrices, RotateAnglesMultipliesOntoWhatIsThere) {
    // Two turns of 30 degrees about z on top of each other make one of 60.
    Mat4 m = RotatedIdentity(0, 0, 30);
    // Rotations about one axis commute, so the composition equals a single 60° turn whatever the
    // multiplication order.
    Mat4RotateAngles(&m, 0, 0, 30);
    const Mat4 sixty = RotatedIdentity(0, 0, 60);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(m.m[i], sixty.m[i], 1e-6f);
    }
}

// Reads the current OpenGL model-view, column by column.
std::array<float, 16> ModelView() {
    std::array<float, 16> m = {};
    glGetFloatv(GL_MODELVIEW_MATRIX, m.data());
    return m;
}

// Eye-space image of a world direction (w = 0) under the current model-view.
Vec3 EyeDirection(const std::array<float, 16>& m, Vec3 d) {
    // Only the upper 3×3 columns (indices 0–2, 4–6, 8–10) are used. The translation in 12–14 drops
    // out because a direction has w = 0.
    return {m[0] * d.x + m[4] * d.y + m[8] * d.z, m[1] * d.x + m[5] * d.y + m[9] * d.z,
            m[2] * d.x + m[6] * d.y + m[10] * d.z};
}

// Each test gets a freshly opened display and a new camera, which is freed after the test.
class CameraView : public ::testing::Test {
  protected:
    void SetUp() override {
        OpenTestDisplay();
        camera = NewCamera();
    }
    void TearDown() override { FreeCamera(camera); }
    Camera* camera = nullptr;
};

TEST_F(CameraView, NewCameraIsInAngleModeAndSettersReturnTheCamera) {
    EXPECT_EQ(camera->lookAtMode, 0);
    // Every setter returns its camera argument, so calls can be chained.
    EXPECT_EQ(SetCameraAngles(camera, 1, 2, 3), camera);
    EXPECT_EQ(SetCameraPosition(camera, 4, 5, 6), camera);
    EXPECT_EQ(SetCameraTarget(camera, 7, 8, 9), camera);
    EXPECT_EQ(SetCameraExtraAngle(camera, 10), camera);
    EXPECT_EQ(SetCameraFieldOfView(camera, 90), camera);
    EXPECT_EQ(SetCameraAspect(camera, 1.5f), camera);
    ExpectVec(camera->angles, 1, 2, 3, 0);
    ExpectVec(camera->position, 4, 5, 6, 0);
    ExpectVec(camera->target, 7, 8, 9, 0);
    EXPECT_EQ(camera->extraAngle, 10);
    EXPECT_EQ(camera->fieldOfView, 90);
    EXPECT_EQ(camera->aspect, 1.5f);
}

TEST_F(CameraView, AngleModeWithoutAnglesIsAPureTranslation) {
    SetCameraAngles(camera, 0, 0, 0);
    SetCameraExtraAngle(camera, 0);
    SetCameraPosition(camera, 1, 2, 3);
    glMatrixMode(GL_PROJECTION); // ApplyCamera selects the model-view itself
    ApplyCamera(camera);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    const auto m = ModelView();
    // Identity rotation with the translation negated: the world moves opposite the camera, and the
    // point (1, 2, 3) lands at the eye origin.
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1};
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(m[i], expected[i], 1e-6f) << i;
    }
}

TEST_F(CameraView, AngleModeTurnsWorldDirectionsAsTheLevelNeeds) {
    // angles, extra angle, world direction, expected eye direction.
    struct Case {
        Vec3 angles;
        float extra;
        Vec3 world, eye;
    };
    const Case cases[] = {
        // z-up world: z is screen up, y is into the screen.
        {{90, 0, 0}, 0, {0, 0, 1}, {0, 1, 0}},
        {{90, 0, 0}, 0, {0, 1, 0}, {0, 0, -1}},
        // The extra angle adds to the x angle.
        {{80, 0, 0}, 10, {0, 0, 1}, {0, 1, 0}},
        {{0, 0, 0}, 90, {0, 0, 1}, {0, 1, 0}},
        // Yaw in angles.z turns about the level's vertical: at 0 the eye
        // faces +y, at 90 it faces -x.
        {{90, 0, 90}, 0, {-1, 0, 0}, {0, 0, -1}},
        {{90, 0, 90}, 0, {0, 0, 1}, {0, 1, 0}},
        // The z rotation is applied before (outside) the y rotation.
        {{0, 90, 90}, 0, {1, 0, 0}, {0, 0, 1}},
        {{0, 90, 90}, 0, {0, 0, 1}, {0, 1, 0}},
    };
    // All three setters run on every case because the fixture's camera keeps the previous case's
    // values.
    for (const Case& c : cases) {
        SetCameraAngles(camera, c.angles.x, c.angles.y, c.angles.z);
        SetCameraExtraAngle(camera, c.extra);
        SetCameraPosition(camera, 0, 0, 0);
        ApplyCamera(camera);
        // The translation does not affect the result, since EyeDirection ignores it.
        const Vec3 eye = EyeDirection(ModelView(), c.world);
        ExpectVec(eye, c.eye.x, c.eye.y, c.eye.z, 1e-5f);
    }
}

TEST_F(CameraView, LookAtModeIgnoresAnglesAndKeepsYUp) {
    // Look-at mode is switched by writing the field directly.
    camera->lookAtMode = 1;
    SetCameraPosition(camera, 0, 0, 10);
    SetCameraTarget(camera, 0, 0, 0);
    SetCameraAngles(camera, 0, 0, 0);
    SetCameraExtraAngle(camera, 0);
    ApplyCamera(camera);
    const auto plain = ModelView();
    // From (0, 0, 10) toward the origin the eye already looks down -z with y up. The view is a
    // pure translation of -10 along z.
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -10, 1};
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(plain[i], expected[i], 1e-6f) << i;
    }
    SetCameraAngles(camera, 45, 30, 60);
    SetCameraExtraAngle(camera, 15);
    ApplyCamera(camera);
    // Exact equality means angles and the extra angle have no effect at all in look-at mode.
    EXPECT_EQ(ModelView(), plain);

    // Looking along +x from (5, 1, 0): the target sits straight ahead.
    SetCameraPosition(camera, 5, 1, 0);
    SetCameraTarget(camera, 9, 1, 0);
    ApplyCamera(camera);
    const auto m = ModelView();
    // Transforms the target point (9, 1, 0) with w = 1, so the translation column counts. It lies
    // 4 units from the eye, so it must land at (0, 0, -4) on the view axis.
    const float tx = m[0] * 9 + m[4] * 1 + m[12];
    const float ty = m[1] * 9 + m[5] * 1 + m[13];
    const float tz = m[2] * 9 + m[6] * 1 + m[14];
    EXPECT_NEAR(tx, 0, 1e-5f);
    EXPECT_NEAR(ty, 0, 1e-5f);
    EXPECT_NEAR(tz, -4, 1e-5f);
}

TEST(Random, IsTheUnseededRuntimeSequenceInRange) {
    // The first values of the classic generator from state 1; every run of
    // the show draws these same numbers.
    RestartRandom();
    const int32_t first[] = {41,    18467, 6334,  26500, 19169, 15724,
                             11478, 29358, 26962, 24464, 5705,  28145};
    for (int32_t expected : first) {
        EXPECT_EQ(NextRandom(), expected);
    }
    // ASSERT stops at the first out-of-range value rather than reporting up to 10000 failures. The
    // range is 0 to RandomMax inclusive.
    for (int i = 0; i < 10000; ++i) {
        const int32_t value = NextRandom();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, RandomMax);
    }
    // Restarting resets the generator's state, so the sequence begins again at its first value.
    RestartRandom();
    EXPECT_EQ(NextRandom(), 41);
}

} // namespace
