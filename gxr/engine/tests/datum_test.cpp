// Datum and ellipsoid catalogues, user definitions, datum shifts, accuracy
// and geoid heights through the public interface.
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <thread>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <cstdio>
#include <memory>

#include "api_fixture.hpp"

namespace gxr_test {
namespace {

// Every DatumTest body runs on an initialised engine: the base SetUp runs first, and a failing
// initialise() ends the test in SetUp before its body runs.
class DatumTest : public ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        ASSERT_EQ(initialise(), GXR_OK);
    }
};

// Frees all N slots of a fixed-size array of strings, N taken from the array's type, so it reaches
// past count to every slot of the list; slots the library did not fill stay as the list's {}
// initialiser left them.
template <std::size_t N>
void release(char* (&blocks)[N]) {
    for (char*& b : blocks) GXR_PtrFree(reinterpret_cast<void**>(&b));
}

// Runs the gxr tool in a process of its own, with this test's environment.
std::string runTool(const std::string& arguments, int* exitCode) {
    // " 2>&1" folds the tool's standard error into the pipe, so the returned text holds error
    // messages as well, which the failure test at the end looks for.
    const std::string command = std::string(GXR_TEST_TOOL) + " " + arguments + " 2>&1";
    // pclose is the deleter, so the pipe is closed on every way out of the function, including a
    // failed ASSERT or exception while reading.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string output;
    std::array<char, 4096> buffer{};
    // Reads 4096-byte chunks until fread returns 0. Afterwards release() takes the stream from the
    // unique_ptr so pclose runs once only, and WEXITSTATUS pulls the exit code out of the wait
    // status that pclose returns.
    std::size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) output.append(buffer.data(), n);
    *exitCode = WEXITSTATUS(pclose(pipe.release()));
    return output;
}

// Catalogue entries sit at 1..count and slot 0 repeats entry count, so each array holds count + 1
// strings (254 here).
TEST_F(DatumTest, DatumCatalogueRepeatsTheLastEntryAtZero) {
    GxrDatumList list{};
    ASSERT_EQ(GXR_DatumListGet(&list), GXR_OK);
    EXPECT_EQ(list.count, 253);
    EXPECT_STREQ(list.codes[1], "WGE");
    EXPECT_STREQ(list.names[1], "World Geodetic System 1984");
    EXPECT_STREQ(list.codes[0], list.codes[list.count]);
    EXPECT_STREQ(list.names[0], list.names[list.count]);
    // Compares pointers, not text: slot 0 is a separate allocation, so freeing every slot in
    // release never frees one block twice.
    EXPECT_NE(list.codes[0], list.codes[list.count]); // a block of its own
    release(list.codes);
    release(list.names);
}

// Unlike the datum list, the ellipsoid list starts its entries at index 0.
TEST_F(DatumTest, EllipsoidCatalogueAndEllipsoidOfADatum) {
    GxrEllipsoidList list{};
    ASSERT_EQ(GXR_EllipsoidListGet(&list, &diagnostic_), GXR_OK);
    EXPECT_EQ(list.count, 25);
    EXPECT_STREQ(list.codes[0], "AA");
    EXPECT_STREQ(list.names[0], "Airy 1830");
    release(list.codes);
    release(list.names);
    // The code buffer holds a two-letter ellipsoid code plus its terminator.
    char name[30], code[3];
    ASSERT_EQ(GXR_DatumEllipseGet("NAS-C", name, code), GXR_OK);
    EXPECT_STREQ(code, "CC");
    EXPECT_STREQ(name, "Clarke 1866");
    EXPECT_EQ(GXR_DatumEllipseGet("NOSUCH", name, code), GXR_DTCC_UNSPECIFIED);
}

TEST_F(DatumTest, DatumShifts) {
    const GxrPoint3 in[] = {geodetic(38, -77, 100), geodetic(51.5, -0.1, 0)};
    // GxrPointArray holds a non-const pointer, hence the cast. The output starts zeroed and is
    // filled by the library.
    GxrPointArray input{2, const_cast<GxrPoint3*>(in)}, output{};
    ASSERT_EQ(GXR_DatumConvert("WGE", "WGE", &input, &output), GXR_OK);
    ASSERT_EQ(output.count, 2);
    auto* out = static_cast<GxrPoint3*>(output.points);
    for (int i = 0; i < 2; ++i) {
        // A datum shifted onto itself keeps latitude and longitude to 1e-9 degrees and the height
        // exactly.
        EXPECT_NEAR(out[i].geodetic.latitude, in[i].geodetic.latitude, 1e-9);
        EXPECT_NEAR(out[i].geodetic.longitude, in[i].geodetic.longitude, 1e-9);
        EXPECT_EQ(out[i].geodetic.height, in[i].geodetic.height);
    }
    // The library allocates output.points; it is freed before output is reused for the next
    // conversion.
    GXR_PtrFree(&output.points);

    ASSERT_EQ(GXR_DatumConvert("WGE", "NAS-C", &input, &output), GXR_OK);
    out = static_cast<GxrPoint3*>(output.points);
    // At 38, -77 the shift onto NAS-C moves the point 0.000046152 degrees south (38 to
    // 37.999953848) and 0.000321034 degrees west.
    EXPECT_NEAR(out[0].geodetic.latitude, 37.999953848, 1e-8);
    EXPECT_NEAR(out[0].geodetic.longitude, -77.000321034, 1e-8);
    GXR_PtrFree(&output.points);

    // A failed conversion leaves output empty (count 0, points null), so the caller has nothing to
    // free.
    ASSERT_EQ(GXR_DatumConvert("WGE", "NOSUCH", &input, &output), GXR_DTCC_UNSPECIFIED);
    EXPECT_EQ(output.count, 0);
    EXPECT_EQ(output.points, nullptr);
}

TEST_F(DatumTest, AccuracyOfAShift) {
    const GxrPoint3 p = geodetic(38, -77);
    double ce = 0, le = 0, se = 0;
    ASSERT_EQ(GXR_DatumTransformationAccuracyGet("WGE", "NAS-C", &p, &ce, &le, &se, &diagnostic_), GXR_OK);
    EXPECT_NEAR(ce, 11.4, 0.1);
    EXPECT_NEAR(le, 8.9, 0.1);
    EXPECT_NEAR(se, 13.3, 0.1);
    // Shifting a datum onto itself carries no error, so the first estimate is 0.
    ASSERT_EQ(GXR_DatumTransformationAccuracyGet("WGE", "WGE", &p, &ce, &le, &se, &diagnostic_), GXR_OK);
    EXPECT_EQ(ce, 0);
    const GxrPoint3 paris = geodetic(48.85, 2.35); // outside the target's area
    ASSERT_EQ(GXR_DatumTransformationAccuracyGet("WGE", "NAS-C", &paris, &ce, &le, &se, &diagnostic_),
              GXR_OK);
    // A point outside the target datum's area still returns GXR_OK, but the estimate is -1.
    EXPECT_EQ(ce, -1);
    EXPECT_EQ(GXR_DatumTransformationAccuracyGet("NOSUCH", "WGE", &p, &ce, &le, &se, &diagnostic_),
              GXR_DTCC_UNSPECIFIED);
    // An unknown datum sets all three estimates to -2.0 alongside GXR_DTCC_UNSPECIFIED.
    EXPECT_EQ(ce, -2.0);
    EXPECT_EQ(le, -2.0);
    EXPECT_EQ(se, -2.0);
}

// The estimate belongs to this call's shift even while another thread
// converts between other datums, whose own estimate would be 0.
TEST_F(DatumTest, AccuracyIsThatOfTheCallsOwnShiftWhileAnotherThreadConverts) {
    // 300 queries give the two threads many chances to interleave.
    constexpr int kQueries = 300;
    std::atomic<bool> stop{false};
    // Runs same-datum conversions without pause until stop is set, ignoring their status.
    std::thread other([&] {
        const GxrPoint3 p = geodetic(38, -77);
        while (!stop.load()) {
            GxrPointArray input{1, const_cast<GxrPoint3*>(&p)}, output{};
            GXR_DatumConvert("WGE", "WGE", &input, &output);
            GXR_PtrFree(&output.points);
        }
    });
    const GxrPoint3 p = geodetic(38, -77);
    int foreign = 0;
    for (int i = 0; i < kQueries; ++i) {
        double ce = 0, le = 0, se = 0;
        GxrDiagnostic diagnostic{};
        ASSERT_EQ(GXR_DatumTransformationAccuracyGet("WGE", "NAS-C", &p, &ce, &le, &se, &diagnostic), GXR_OK);
        // 11.427 is the WGE to NAS-C estimate at this point. Anything more than 0.01 away, such as
        // the 0 of the other thread's same-datum shift, counts as foreign.
        if (std::fabs(ce - 11.427) > 0.01) ++foreign;
    }
    // stop must be set before join, or the other thread's loop never ends and join blocks.
    stop.store(true);
    other.join();
    EXPECT_EQ(foreign, 0) << "estimates of another thread's shift";
}

TEST_F(DatumTest, HeightsAboveTheGeoid) {
    double h = 0;
    // Both directions apply the same 34.855 m geoid separation with opposite signs: -1 lifts
    // height 0 to 34.855, and 1 lowers 100 to 100 - 34.855 = 65.145.
    ASSERT_EQ(GXR_VerticalDatumConvert(-1, 38, -77, 0, &h, &diagnostic_), GXR_OK);
    EXPECT_NEAR(h, 34.855, 1e-3);
    ASSERT_EQ(GXR_VerticalDatumConvert(1, 38, -77, 100, &h, &diagnostic_), GXR_OK);
    EXPECT_NEAR(h, 65.145, 1e-3);
    // Latitude 95 is out of range. The call fails with GXR_DTCC_ERROR and records 0x40 in the
    // input status.
    EXPECT_EQ(GXR_VerticalDatumConvert(1, 95, -77, 100, &h, &diagnostic_), GXR_DTCC_ERROR);
    EXPECT_EQ(diagnostic_.inputStatus, 0x40);
}

// Uses the bare ApiTest fixture, so nothing is initialised. Directions 0 and 2 are refused before
// any initialisation starts: afterwards GXR_GeotransErrorGet still answers -1 and no user table
// has been created.
TEST_F(ApiTest, VerticalDirectionIsCheckedBeforeInitialising) {
    double h = 0;
    EXPECT_EQ(GXR_VerticalDatumConvert(0, 38, -77, 0, &h, &diagnostic_), GXR_INVALID_FLAG);
    EXPECT_EQ(GXR_VerticalDatumConvert(2, 38, -77, 0, &h, &diagnostic_), GXR_INVALID_FLAG);
    EXPECT_EQ(GXR_GeotransErrorGet(0), -1); // still not initialised
    EXPECT_FALSE(fs::exists(user_ / "3_param.dat"));
}

TEST_F(DatumTest, UserDatumPersistsForTheNextProcess) {
    // Arguments in order: code, name, ellipsoid, three shifts (10, -20, 30), three standard errors
    // (1, 2, 3), then the area as south 40, north 50 and longitudes -10 to 10; point 45, 0 lies
    // inside it.
    ASSERT_EQ(GXR_UserDatumDefine("TSTDATUM", "Test datum", "WE", 10, -20, 30, 1, 2, 3, 40, 50, -10, 10,
                                  &diagnostic_),
              GXR_OK);
    const GxrPoint3 p = geodetic(45, 0);
    GxrPointArray input{1, const_cast<GxrPoint3*>(&p)}, output{};
    ASSERT_EQ(GXR_DatumConvert("WGE", "TSTDAT", &input, &output), GXR_OK); // the code was cut to 6
    GXR_PtrFree(&output.points);
    int exitCode = -1;
    // The tool runs in a new process, so seeing the datum there shows the definition reached the
    // user's table on disk.
    const std::string listed = runTool("datums", &exitCode);
    EXPECT_EQ(exitCode, 0);
    // Listing lines read code, two spaces, ellipsoid code, two spaces, name.
    EXPECT_NE(listed.find("TSTDAT  WE  Test datum"), std::string::npos) << listed;
    const std::string converted = runTool("convert -T TSTDAT 45 0", &exitCode);
    EXPECT_EQ(exitCode, 0) << converted;
}

// The table a definition rewrites is the user's own file: replaced whole,
// it keeps its mode, and a file beside it that happens to bear a likely
// temporary name is none of the library's.
TEST_F(DatumTest, ADefinitionReplacesTheUsersTableKeepingItsMode) {
    // The mode is rw for the owner and read-only for the group; rewriting the table must not
    // change it.
    const fs::path table = user_ / "3_param.dat";
    const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(table, mode);
    { std::ofstream(user_ / "3_param.dat.tmp") << "someone else's"; }
    ASSERT_EQ(GXR_UserDatumDefine("MODE", "Mode kept", "WE", 0, 0, 0, 1, 1, 1, 0, 1, 0, 1, &diagnostic_),
              GXR_OK);
    EXPECT_NE(slurp(table).find("MODE"), std::string::npos);
    EXPECT_EQ(fs::status(table).permissions(), mode);
    EXPECT_EQ(slurp(user_ / "3_param.dat.tmp"), "someone else's");
}

TEST_F(DatumTest, RefusedDatumsLeaveTheTableIntact) {
    // The table is captured byte for byte before any refused definition.
    const std::string table = slurp(user_ / "3_param.dat");
    GxrDatumList before{};
    ASSERT_EQ(GXR_DatumListGet(&before), GXR_OK);
    // Each row breaks one rule: a code in use, an unknown ellipsoid, south above north, a double
    // quote in the name, an empty code.
    const struct {
        const char* code;
        const char* name;
        const char* ellipsoid;
        double south, north;
    } refused[] = {
        {"WGE", "Code in use", "WE", 0, 1},
        {"NEW1", "Unknown ellipsoid", "QQ", 0, 1},
        {"NEW2", "South above north", "WE", 10, 0},
        {"NEW3", "Quote \" in the name", "WE", 0, 1},
        {"", "Empty code", "WE", 0, 1},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(GXR_UserDatumDefine(r.code, r.name, r.ellipsoid, 0, 0, 0, 1, 1, 1, r.south, r.north, 0, 1,
                                      &diagnostic_),
                  GXR_DTCC_UNSPECIFIED);
        // Checking after each case pins a partial write to the case that made it.
        EXPECT_EQ(slurp(user_ / "3_param.dat"), table);
    }
    GxrDatumList after{};
    ASSERT_EQ(GXR_DatumListGet(&after), GXR_OK);
    EXPECT_EQ(after.count, before.count);
    release(before.codes);
    release(before.names);
    release(after.codes);
    release(after.names);
    // A name too long for the table is cut to its 31 characters, not lost.
    ASSERT_EQ(GXR_UserDatumDefine("LONG", "A datum name far too long for the 3.7 table", "WE", 0, 0, 0, 1, 1,
                                  1, 0, 1, 0, 1, &diagnostic_),
              GXR_OK);
    // 31 characters survive: "A datum name far too long for t" is exactly 31, written between
    // quotes.
    EXPECT_NE(slurp(user_ / "3_param.dat").find("\"A datum name far too long for t\""), std::string::npos);
}

TEST_F(DatumTest, UserEllipsoid) {
    const std::string table = slurp(user_ / "ellips.dat");
    // A 29-character name is refused, while the 14-character one below is accepted.
    EXPECT_EQ(
        GXR_UserEllipsoidDefine("ZZ", "Name of twenty-nine letters..", 6378137, 298.257223563, &diagnostic_),
        GXR_DTCC_UNSPECIFIED);
    EXPECT_EQ(GXR_UserEllipsoidDefine("WE", "Code in use", 6378137, 298.257223563, &diagnostic_),
              GXR_DTCC_UNSPECIFIED);
    EXPECT_EQ(GXR_UserEllipsoidDefine("ZZ", "No axis", -1, 298.257223563, &diagnostic_),
              GXR_DTCC_UNSPECIFIED);
    // A negative semi-major axis sets bit 0x1 of the input status.
    EXPECT_EQ(diagnostic_.inputStatus & 0x1, 0x1);
    // None of the three refusals touched the ellipsoid table.
    EXPECT_EQ(slurp(user_ / "ellips.dat"), table);

    // Code "ZZZ" is accepted and stored as "ZZ", cut to two letters as the check at index 25
    // shows.
    ASSERT_EQ(GXR_UserEllipsoidDefine("ZZZ", "Test ellipsoid", 6378137, 298.257223563, &diagnostic_), GXR_OK);
    GxrEllipsoidList list{};
    ASSERT_EQ(GXR_EllipsoidListGet(&list, &diagnostic_), GXR_OK);
    // One more than the 25 shipped ellipsoids, appended at the end.
    ASSERT_EQ(list.count, 26);
    EXPECT_STREQ(list.codes[25], "ZZ");
    EXPECT_STREQ(list.names[25], "Test ellipsoid");
    release(list.codes);
    release(list.names);
    // A datum on it, defined in the same process.
    EXPECT_EQ(GXR_UserDatumDefine("ONZZ", "On the test ellipsoid", "ZZ", 1, 1, 1, -1, -1, -1, -90, 90, -180,
                                  180, &diagnostic_),
              GXR_OK);
    int exitCode = -1;
    // A separate process also finds the new ellipsoid in the tool's listing.
    EXPECT_NE(runTool("ellipsoids", &exitCode).find("ZZ  Test ellipsoid"), std::string::npos);
}

TEST_F(DatumTest, NonFiniteAndOutOfRangeDefinitionsAreRefusedAndTheTablesKept) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::string datums = slurp(user_ / "3_param.dat");
    const std::string ellipsoids = slurp(user_ / "ellips.dat");
    // Field k of a definition that is good as it stands.
    const double good[10] = {10, -20, 30, 1, 2, 3, 40, 50, -10, 10};
    const struct {
        int field;
        double value;
    } datumCases[] = {
        {0, nan},  {1, inf},   {2, -inf}, {0, 2e5}, {2, -2e5},            // shifts
        {3, nan},  {4, inf},   {5, -inf}, {3, 0},   {4, -2},   {5, 1e6},  // standard errors
        {6, nan},  {7, inf},   {8, -inf}, {9, nan}, {6, -91},  {7, 90.5}, // area
        {8, -181}, {9, 180.5},
    };
    for (const auto& c : datumCases) {
        double v[10];
        // A fresh copy each time keeps exactly one field bad per case.
        std::copy(std::begin(good), std::end(good), v);
        v[c.field] = c.value;
        SCOPED_TRACE("field " + std::to_string(c.field) + " = " + std::to_string(c.value));
        EXPECT_EQ(GXR_UserDatumDefine("BAD1", "Refused", "WE", v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7],
                                      v[8], v[9], &diagnostic_),
                  GXR_DTCC_UNSPECIFIED);
        char name[30], code[3];
        // A refused definition must not enter the in-memory catalogue either.
        EXPECT_EQ(GXR_DatumEllipseGet("BAD1", name, code), GXR_DTCC_UNSPECIFIED); // not in the catalogue
    }
    const struct {
        double semiMajor, inverseFlattening;
    } ellipsoidCases[] = {{nan, 298.25}, {inf, 298.25},  {-inf, 298.25}, {1e300, 298.25},
                          {0, 298.25},   {6378137, nan}, {6378137, inf}, {6378137, -inf},
                          {6378137, 0},  {6378137, 1},   {6378137, 100}};
    for (const auto& c : ellipsoidCases) {
        SCOPED_TRACE(std::to_string(c.semiMajor) + " " + std::to_string(c.inverseFlattening));
        EXPECT_EQ(GXR_UserEllipsoidDefine("QQ", "Refused", c.semiMajor, c.inverseFlattening, &diagnostic_),
                  GXR_DTCC_UNSPECIFIED);
    }
    // After all 30 refusals both tables on disk are byte-identical to the start.
    EXPECT_EQ(slurp(user_ / "3_param.dat"), datums);
    EXPECT_EQ(slurp(user_ / "ellips.dat"), ellipsoids);
    GxrEllipsoidList list{};
    ASSERT_EQ(GXR_EllipsoidListGet(&list, &diagnostic_), GXR_OK);
    for (int i = 0; i < list.count; ++i) EXPECT_STRNE(list.codes[i], "QQ");
    release(list.codes);
    release(list.names);
}

// A process of its own, forked before this one initialised the engine so
// that it starts from nothing, which runs its work when released and hands
// back a record of type T.
template <class T>
class LaterProcess {
public:
    // Forks in the constructor, so the child's state is that of the parent at construction. The
    // child blocks on the gate pipe; if the parent closes the gate without writing (destructor
    // without run), the read returns 0 and the child writes a zeroed record. _exit skips the
    // parent's atexit handlers and static destructors in the child, and exits 1 on a short write.
    explicit LaterProcess(const std::function<T()>& work) {
        if (pipe(gate_) != 0 || pipe(result_) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(gate_[1]);
            close(result_[0]);
            char go = 0;
            const bool released = read(gate_[0], &go, 1) == 1;
            T record{};
            if (released) record = work();
            _exit(write(result_[1], &record, sizeof record) == static_cast<ssize_t>(sizeof record) ? 0 : 1);
        }
        // The parent keeps only the gate's write end and the result's read end; closing its copy
        // of the result write end lets a read see end-of-file if the child dies without writing.
        close(gate_[0]);
        close(result_[1]);
    }
    // Closing the gate releases a child that never ran; waitpid reaps it unless run already did
    // and set pid_ to -1.
    ~LaterProcess() {
        close(gate_[1]);
        close(result_[0]);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    // A copy would close the same descriptors and wait on the same child twice.
    LaterProcess(const LaterProcess&) = delete;
    LaterProcess& operator=(const LaterProcess&) = delete;

    // Runs the work and waits for its record; nullopt when the process died.
    std::optional<T> run() {
        // If pipe creation failed, gate_[1] is -1, the write fails and run returns nullopt.
        const char go = 1;
        if (write(gate_[1], &go, 1) != 1) return std::nullopt;
        T record{};
        // T crosses the pipe as raw bytes, so it may hold only plain values; Shifts and BothShifts
        // are numbers and fixed arrays.
        const bool got = read(result_[0], &record, sizeof record) == static_cast<ssize_t>(sizeof record);
        int wstatus = 0;
        const bool ended =
            waitpid(pid_, &wstatus, 0) == pid_ && WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0;
        // The child is reaped here, so the destructor must not wait for it again.
        pid_ = -1;
        if (!got || !ended) return std::nullopt;
        return record;
    }

private:
    int gate_[2] = {-1, -1};
    int result_[2] = {-1, -1};
    pid_t pid_ = -1;
};

// A shift of two points onto a datum: one well inside its area and one just
// south of it, which only an area kept to the tenth of a degree leaves out.
struct Shifts {
    // Starts at -1 so a record the child never filled (for example a zeroed one) cannot pass as
    // GXR_OK.
    int status = -1;
    double latitude[2] = {};
    double longitude[2] = {};
    int outputStatus[2] = {};
};

Shifts shiftsOnto(const char* datum) {
    Shifts shifts;
    // With the area of defineWithFractions (south 10.3), 38 lies inside it and 10.2 lies 0.1
    // degree south of it.
    const GxrPoint3 points[2] = {geodetic(38, -77), geodetic(10.2, -77)};
    for (int i = 0; i < 2; ++i) {
        GxrPointArray result{};
        GxrDiagnostic diagnostic{};
        shifts.status = GXR_CoordinatesConvert("WGE", datum, "GD", "GD", nullptr, nullptr, 1, &points[i],
                                               &result, &diagnostic);
        // Stops at the first failure; the remaining point keeps its zero values.
        if (shifts.status != GXR_OK) return shifts;
        shifts.latitude[i] = static_cast<GxrPoint3*>(result.points)->geodetic.latitude;
        shifts.longitude[i] = static_cast<GxrPoint3*>(result.points)->geodetic.longitude;
        shifts.outputStatus[i] = diagnostic.outputStatus;
        GXR_PtrFree(&result.points);
    }
    return shifts;
}

void expectSameShifts(const Shifts& a, const Shifts& b) {
    EXPECT_EQ(a.status, GXR_OK);
    EXPECT_EQ(b.status, GXR_OK);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("point " + std::to_string(i));
        EXPECT_EQ(a.latitude[i], b.latitude[i]);
        EXPECT_EQ(a.longitude[i], b.longitude[i]);
        EXPECT_EQ(a.outputStatus[i], b.outputStatus[i]);
    }
}

// Fractional values catch rounding when the table is written and read back; the area runs 10.3 to
// 50.7 in latitude and -100.2 to -60.4 in longitude, and the name is the code itself.
int defineWithFractions(const char* code, double shift) {
    GxrDiagnostic diagnostic{};
    return GXR_UserDatumDefine(code, code, "WE", shift, -20.25, 30.5, 1.5, 2.25, 3.75, 10.3, 50.7, -100.2,
                               -60.4, &diagnostic);
}

// Process A starts, B defines BBB2, then A defines AAA1: the table keeps
// both, and C, started after both, converts on each datum exactly as the
// process that defined it did, area bounds to the tenth of a degree included.
TEST_F(ApiTest, DefinitionsOfTwoProcessesKeepEachOtherAndTheirValues) {
    struct BothShifts {
        Shifts onA, onB;
    };
    // B and C are forked before A initialises, so both start with no tables loaded.
    LaterProcess<Shifts> b([] {
        Shifts s;
        if ((s.status = defineWithFractions("BBB2", 10.7)) != GXR_OK) return s;
        return shiftsOnto("BBB2");
    });
    LaterProcess<BothShifts> c([] { return BothShifts{shiftsOnto("AAA1"), shiftsOnto("BBB2")}; });
    ASSERT_EQ(initialise(), GXR_OK); // A has loaded the tables
    // B defines BBB2 only now, after A has loaded the tables.
    const std::optional<Shifts> onBinB = b.run();
    ASSERT_TRUE(onBinB.has_value()) << "B died";
    ASSERT_EQ(onBinB->status, GXR_OK);
    // A writes after B; its rewrite must keep B's entry.
    ASSERT_EQ(defineWithFractions("AAA1", -7.3), GXR_OK);
    const Shifts onAinA = shiftsOnto("AAA1");
    EXPECT_EQ(onAinA.outputStatus[1], 0x8); // 10.2 lies south of 10.3
    // A loaded its tables before B's definition, yet must convert onto BBB2 bit for bit as B did.
    expectSameShifts(shiftsOnto("BBB2"), *onBinB);
    // C initialises only now and reads a table holding both definitions.
    const std::optional<BothShifts> inC = c.run();
    ASSERT_TRUE(inC.has_value()) << "C died";
    expectSameShifts(inC->onA, onAinA);
    expectSameShifts(inC->onB, *onBinB);
}

TEST_F(DatumTest, ToolReportsFailuresWithTheStatusText) {
    int exitCode = 0;
    std::string out = runTool("convert -t UT 85 10", &exitCode);
    // Latitude 85 lies beyond UTM: exit code 1 with the status text.
    EXPECT_EQ(exitCode, 1);
    EXPECT_NE(out.find("GXR -- Dtcc datum transformation or coordinate conversion error"), std::string::npos)
        << out;
    EXPECT_NE(out.find("Output UTM: Latitude out of range"), std::string::npos) << out;
    out = runTool("convert -t XX 1 1", &exitCode);
    // An unknown system code gives exit code 2.
    EXPECT_EQ(exitCode, 2);
    out = runTool("convert -t UT 38 -77", &exitCode);
    EXPECT_EQ(exitCode, 0);
    // Longitude -77 gives zone floor((-77 + 180) / 6) + 1 = 18, northern hemisphere.
    EXPECT_EQ(out, "18 N 324396.629 4207702.367\n");
}

} // namespace
} // namespace gxr_test
