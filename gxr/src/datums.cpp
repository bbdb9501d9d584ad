// Datums and ellipsoids: the engine's catalogues, user definitions, datum
// shifts with their accuracy, and heights above the geoid.
#include <cstring>
#include <functional>

#include "angles.hpp"
#include "dtcc.hpp"
#include "posix_file.hpp"

namespace {

using gxr::engine::AccuracyEstimate;
using gxr::engine::Coordinates;
using gxr::engine::Engine;
using gxr::engine::Side;
using namespace gxr::dtcc;
namespace eng = gxr::engine;

using gxr::kRadiansPerDegree;

// Holds the user directory's table lock across a definition, which other
// processes on the same directory may make at the same moment.
gxr::UniqueFd lockUserTables(const Engine& engine) {
    // Blocks until the exclusive lock on the directory's lock file is held, retrying when a signal
    // interrupts the wait. The lock lasts as long as the returned descriptor lives, so callers
    // keep it in a local until their steps end.
    return gxr::lockTables(engine.tableDirectory().c_str());
}

// The datum shift of GXR_DatumConvert, with afterwards run inside its hold
// of the engine lock (see convertBatch).
int shiftDatum(const char* sourceDatum, const char* targetDatum, const GxrPointArray* input,
               GxrPointArray* output, const std::function<int(Engine&)>& afterwards) {
    // Both sides are geodetic, with heights above the geoid, so only the datum changes. One
    // parameter record serves both input and output.
    GxrCoordParams meanSeaLevel{};
    meanSeaLevel.heightType = GXR_HEIGHT_GEOID;
    GxrPointArray result{};
    GxrDiagnostic diagnostic{};
    // The default Heights::wholeMetres makes the points travel as GxrPoint3 records. afterwards
    // runs only when the batch succeeded, inside the same hold of the engine lock, and its status
    // then becomes this one.
    const int status = convertBatch(sourceDatum, targetDatum, "GD", "GD", &meanSeaLevel, &meanSeaLevel,
                                    input->count, input->points, &result, &diagnostic, afterwards);
    // A failed batch may leave result.points null; the count is then given as zero, so the caller
    // never sees a count without points.
    output->count = result.points != nullptr ? result.count : 0;
    output->points = result.points;
    return status;
}

// Cuts a caller's text to the table's width.
template <std::size_t N>
void cutInto(char (&field)[N], const char* text) {
    // N comes from the array type, so the field's own size bounds the copy. For example, with N =
    // 5 and text "ABCDEFG", copyField takes strnlen(text, 4) = 4 bytes, "ABCD", and terminates
    // them.
    copyField(field, N, text);
}

} // namespace

extern "C" {

// Engine index k is stored at slot k, so slots 1 to count hold the catalogue and slot 0 gets a
// copy of the last entry afterwards.
int GXR_DatumListGet(GxrDatumList* list) {
    if (list == nullptr) return GXR_NULL_POINTER;
    GxrDiagnostic diagnostic{};
    // These carry the truncation and the engine's status out of the locked steps, so they can be
    // reported after the lock is given back.
    int cut = GXR_OK, engineStatus = 0;
    const int status = withEngine(&diagnostic, [&](Engine& engine) -> int {
        long count = 0;
        engineStatus = engine.datumCount(&count);
        // A catalogue larger than the list is cut to GXR_DATUM_LIST_MAX entries. The list is still
        // filled, and GXR_DTCC_TABLE_SMALL is returned at the end.
        if (count > GXR_DATUM_LIST_MAX) {
            count = GXR_DATUM_LIST_MAX;
            cut = GXR_DTCC_TABLE_SMALL;
        }
        list->count = static_cast<int32_t>(count);
        // The loop ends at the first nonzero engine status, whether it came from a name or from a
        // code.
        for (long k = 1; k <= count && engineStatus == 0; ++k) {
            // newText gives zero-filled blocks. GXR_NO_MEMORY leaves the steps at once and becomes
            // withEngine's result, unless releasing the lock fails.
            if ((list->names[k] = newText(eng::kDatumNameLength + 1)) == nullptr) return GXR_NO_MEMORY;
            // A failed name breaks out before the code slot of the same entry is allocated.
            if ((engineStatus = engine.datumName(k, list->names[k])) != 0) break;
            if ((list->codes[k] = newText(eng::kDatumCodeLength + 1)) == nullptr) return GXR_NO_MEMORY;
            engineStatus = engine.datumCode(k, list->codes[k]);
        }
        // Engine failures are not returned from the steps; they travel in engineStatus so that
        // entry 0 can be decided outside the lock.
        return GXR_OK;
    });
    // A failed initialisation, lock, allocation or release ends the call here, before slot 0 is
    // made.
    if (status != GXR_OK) return status;
    // Entry 0 repeats the last entry; it is made outside the engine lock.
    const int last = list->count;
    // Slot 0 is made only for a complete, non-empty list. For example, with 3 datums, slots 1 to 3
    // come from the engine and slot 0 copies slot 3.
    if (engineStatus == 0 && last > 0) {
        if ((list->names[0] = newText(eng::kDatumNameLength + 1)) == nullptr) return GXR_NO_MEMORY;
        if ((list->codes[0] = newText(eng::kDatumCodeLength + 1)) == nullptr) return GXR_NO_MEMORY;
        // Both blocks are kDatumNameLength + 1 bytes, so the whole field is copied, terminator and
        // zero fill included.
        std::memcpy(list->names[0], list->names[last], eng::kDatumNameLength + 1);
        std::memcpy(list->codes[0], list->codes[last], eng::kDatumCodeLength + 1);
    }
    // Truncation is reported in preference to an engine status.
    if (cut != GXR_OK) return cut;
    // translate also records engineStatus as the last engine status.
    return engineStatus != 0 ? translate(engineStatus) : GXR_OK;
}

// Unlike the datum list, entries are zero-based. Errors are handled inside the locked steps, so
// the diagnostic shows the engine's state at the failure.
int GXR_EllipsoidListGet(GxrEllipsoidList* list, GxrDiagnostic* diagnostic) {
    if (list == nullptr || diagnostic == nullptr) return GXR_NULL_POINTER;
    return withEngine(diagnostic, [&](Engine& engine) -> int {
        long count = 0;
        int engineStatus = engine.ellipsoidCount(&count);
        int cut = GXR_OK;
        if (count > GXR_ELLIPSOID_LIST_MAX) {
            count = GXR_ELLIPSOID_LIST_MAX;
            cut = GXR_DTCC_TABLE_SMALL;
        }
        list->count = static_cast<int32_t>(count);
        for (long k = 1; k <= count && engineStatus == 0; ++k) {
            // Engine index k goes to slot k - 1, so the first ellipsoid sits in slot 0.
            if ((list->names[k - 1] = newText(eng::kEllipsoidNameLength + 1)) == nullptr)
                return GXR_NO_MEMORY;
            if ((engineStatus = engine.ellipsoidName(k, list->names[k - 1])) != 0) break;
            if ((list->codes[k - 1] = newText(eng::kEllipsoidCodeLength + 1)) == nullptr)
                return GXR_NO_MEMORY;
            engineStatus = engine.ellipsoidCode(k, list->codes[k - 1]);
        }
        // When the list was cut, that status wins and the diagnostic is left as withEngine left
        // it.
        if (cut != GXR_OK) return cut;
        if (engineStatus != 0) {
            // The diagnostic's own status is not checked here; the engine status decides the
            // result.
            GXR_DtccDiagnosticGet(engineStatus, diagnostic);
            return translate(engineStatus);
        }
        return GXR_OK;
    });
}

// Follows a chain of look-ups: datum code to datum index, to the ellipsoid code written into the
// caller's buffer, to ellipsoid index, to ellipsoid name.
int GXR_DatumEllipseGet(const char* datumCode, char* ellipsoidName, char* ellipsoidCode) {
    if (datumCode == nullptr || ellipsoidName == nullptr || ellipsoidCode == nullptr) return GXR_NULL_POINTER;
    // Kept local, so the initialisation's diagnostic never reaches the caller.
    GxrDiagnostic diagnostic{};
    return withEngine(&diagnostic, [&](Engine& engine) -> int {
        long datum = 0, ellipsoid = 0;
        int status = engine.datumIndex(datumCode, &datum);
        // Each look-up runs only if the previous one succeeded. ellipsoidCode is written before
        // the name look-up, so a later failure can still leave it filled.
        if (status == 0) status = engine.datumEllipsoidCode(datum, ellipsoidCode);
        if (status == 0) status = engine.ellipsoidIndex(ellipsoidCode, &ellipsoid);
        if (status == 0) status = engine.ellipsoidName(ellipsoid, ellipsoidName);
        return status != 0 ? translate(status) : GXR_OK;
    });
}

int GXR_UserDatumDefine(const char* code, const char* name, const char* ellipsoidCode, double deltaX,
                        double deltaY, double deltaZ, double sigmaX, double sigmaY, double sigmaZ,
                        double south, double north, double west, double east, GxrDiagnostic* diagnostic) {
    if (code == nullptr || name == nullptr || ellipsoidCode == nullptr || diagnostic == nullptr)
        return GXR_NULL_POINTER;
    return withEngine(diagnostic, [&](Engine& engine) -> int {
        // The code and name are cut to the table's widths. ellipsoidCode is passed as given.
        char datumCode[eng::kDatumCodeLength + 1], datumName[eng::kDatumNameLength + 1];
        cutInto(datumCode, code);
        cutInto(datumName, name);
        // Taken inside the engine lock and held until the steps return, so the definition's write
        // to the user tables does not overlap another process's.
        const gxr::UniqueFd tables = lockUserTables(engine);
        // The bounds arrive in degrees and are scaled to radians. The shifts and sigmas are passed
        // unchanged.
        const int engineStatus =
            engine.defineDatum(datumCode, datumName, ellipsoidCode, deltaX, deltaY, deltaZ, sigmaX, sigmaY,
                               sigmaZ, south * kRadiansPerDegree, north * kRadiansPerDegree,
                               west * kRadiansPerDegree, east * kRadiansPerDegree);
        // The diagnostic is filled even on success, and a failure to fill it wins over the
        // engine's status.
        if (int status = GXR_DtccDiagnosticGet(engineStatus, diagnostic); status != GXR_OK) return status;
        return engineStatus != 0 ? translate(engineStatus) : GXR_OK;
    });
}

int GXR_UserEllipsoidDefine(const char* code, const char* name, double semiMajor, double inverseFlattening,
                            GxrDiagnostic* diagnostic) {
    if (code == nullptr || name == nullptr || diagnostic == nullptr) return GXR_NULL_POINTER;
    return withEngine(diagnostic, [&](Engine& engine) -> int {
        char ellipsoidCode[eng::kEllipsoidCodeLength + 1], ellipsoidName[eng::kEllipsoidNameLength + 1];
        cutInto(ellipsoidCode, code);
        cutInto(ellipsoidName, name);
        // The semi-minor axis is a(1 - 1/f⁻¹). For example, a = 6378137 and f⁻¹ = 298.257223563
        // give 1/f⁻¹ ≈ 0.0033528107, so b ≈ 6378137 - 21384.686 ≈ 6356752.314.
        const double semiMinor = (1 - 1 / inverseFlattening) * semiMajor;
        // As for datums, the user tables stay locked across the definition.
        const gxr::UniqueFd tables = lockUserTables(engine);
        const int engineStatus = engine.defineEllipsoid(ellipsoidCode, ellipsoidName, semiMajor, semiMinor);
        if (int status = GXR_DtccDiagnosticGet(engineStatus, diagnostic); status != GXR_OK) return status;
        return engineStatus != 0 ? translate(engineStatus) : GXR_OK;
    });
}

int GXR_DatumConvert(const char* sourceDatum, const char* targetDatum, const GxrPointArray* input,
                     GxrPointArray* output) {
    if (sourceDatum == nullptr || targetDatum == nullptr || input == nullptr || output == nullptr)
        return GXR_NULL_POINTER;
    // Passes no afterwards step. output->points belongs to the caller, and GXR_PtrFree releases
    // it, as the accuracy query below does.
    return shiftDatum(sourceDatum, targetDatum, input, output, {});
}

int GXR_DatumTransformationAccuracyGet(const char* sourceDatum, const char* targetDatum,
                                       const GxrPoint3* point, double* circularError, double* linearError,
                                       double* sphericalError, GxrDiagnostic* diagnostic) {
    if (sourceDatum == nullptr || targetDatum == nullptr || point == nullptr || circularError == nullptr ||
        linearError == nullptr || sphericalError == nullptr || diagnostic == nullptr)
        return GXR_NULL_POINTER;
    // The accuracy lock is held for the whole query, shift included. If it fails, the outputs are
    // untouched.
    gxr::LockHold accuracy(gxr::accuracyLock());
    if (accuracy.status() != GXR_OK) return accuracy.status();
    *circularError = *linearError = *sphericalError = -2.0;
    // A one-point array over the caller's point. shiftDatum hands the points on as const void*, so
    // they are only read.
    GxrPointArray input{1, const_cast<GxrPoint3*>(point)}, shifted{};
    // The estimate is read in the same hold of the engine lock as the shift:
    // released in between, another thread's conversion could replace it.
    AccuracyEstimate estimate;
    int engineStatus = 0;
    // The step returns GXR_OK, so a failed estimate does not become the shift's status; it is kept
    // in engineStatus and handled below.
    const int status = shiftDatum(sourceDatum, targetDatum, &input, &shifted, [&](Engine& engine) {
        engineStatus = engine.accuracy(&estimate);
        return GXR_OK;
    });
    // Only the estimate is wanted, not the shifted point.
    GXR_PtrFree(&shifted.points);
    // On a failed shift or estimate, the three outputs keep -2.0.
    if (status != GXR_OK) return status;
    if (engineStatus != 0) {
        GXR_DtccDiagnosticGet(engineStatus, diagnostic);
        return translate(engineStatus);
    }
    *circularError = estimate.circular;
    *linearError = estimate.linear;
    *sphericalError = estimate.spherical;
    return GXR_OK;
}

// With direction -1, an ellipsoid height becomes a height above the geoid; with 1, the reverse.
int GXR_VerticalDatumConvert(int direction, double latitude, double longitude, double height, double* result,
                             GxrDiagnostic* diagnostic) {
    if (result == nullptr || diagnostic == nullptr) return GXR_NULL_POINTER;
    if (direction != -1 && direction != 1) return GXR_INVALID_FLAG;
    GxrCoordParams from{}, to{};
    from.heightType = direction == -1 ? GXR_HEIGHT_ELLIPSOID : GXR_HEIGHT_GEOID;
    to.heightType = direction == -1 ? GXR_HEIGHT_GEOID : GXR_HEIGHT_ELLIPSOID;
    // Release::ignored means a failed release of the engine lock does not replace this result.
    return withEngine(
        diagnostic,
        [&](Engine& engine) -> int {
            long system = 0, datum = 0;
            int status = engine.systemIndex("GD", &system);
            // setSystem is given the looked-up index less one, while setDatum below takes the
            // datum index as returned.
            if (status == 0) status = engine.setSystem(Side::input, static_cast<int>(system - 1));
            if (status == 0) status = engine.setSystem(Side::output, static_cast<int>(system - 1));
            // The "WGE" datum is set on both sides, so only the height reference differs between
            // input and output.
            if (status == 0) status = engine.datumIndex("WGE", &datum);
            if (status == 0) status = engine.setDatum(Side::input, datum);
            if (status == 0) status = engine.setDatum(Side::output, datum);
            if (status != 0) return translate(status);
            // These return library codes, not engine statuses, so they are passed back
            // untranslated.
            if (int s = GXR_CoordParamSet(0, GXR_CS_GEODETIC, &from); s != GXR_OK) return s;
            if (int s = GXR_CoordParamSet(1, GXR_CS_GEODETIC, &to); s != GXR_OK) return s;
            Coordinates point;
            // Latitude and longitude are converted to radians; the height is passed unchanged.
            point.latitude = radians(latitude);
            point.longitude = radians(longitude);
            point.height = height;
            int combined = engine.setInputCoordinates(point);
            // The conversion runs only if the input was accepted.
            if (combined == 0) combined = engine.convert();
            int read = 0;
            // Warnings alone still let the height be read. A status made only of warning bits
            // masks to zero.
            if ((combined & ~eng::kWarningBits) == 0) {
                const Coordinates* out = nullptr;
                read = engine.outputCoordinates(&out);
                // Only the height is given back. On any error, *result is left untouched.
                if (read == 0) *result = out->height;
            }
            // Merging the read's status means a failed read shows in the diagnostic and the
            // result.
            combined |= read;
            if (int s = GXR_DtccDiagnosticGet(combined, diagnostic); s != GXR_OK) return s;
            // A status made only of warnings yields GXR_OK.
            return (combined & ~eng::kWarningBits) != 0 ? translate(combined) : GXR_OK;
        },
        Release::ignored);
}

} // extern "C"
