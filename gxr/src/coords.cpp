// Coordinate conversion: loading parameters and points into the engine,
// reading converted points back, batches and the system catalogue.
#include <sys/mman.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>

#include "dtcc.hpp"

namespace {

using gxr::engine::Coordinates;
using gxr::engine::Engine;
using gxr::engine::Parameters;
using gxr::engine::ParameterShape;
using gxr::engine::PointKind;
using gxr::engine::Side;
using namespace gxr::dtcc;
namespace eng = gxr::engine;

// The public type numbers and the engine's catalogue must have the same count, so a type that
// passes validType is also a valid zero-based engine system index.
static_assert(GXR_COORD_SYSTEMS == eng::kSystemCount, "the public types are the catalogue's");

// Types are zero-based catalogue positions: with N systems, 0 through N-1 pass, and negative
// values fail.
bool validType(int type) { return type >= 0 && type < GXR_COORD_SYSTEMS; }

// A large result array is written page by page; asking for huge pages turns
// one page fault per 4 KiB into one per 2 MiB. Only advice: the block stays
// the caller's ordinary heap block whatever the kernel makes of it.
void adviseHugePages(void* block, std::size_t size) {
    // The huge page size is 2 MiB, that is 2 << 20 = 2097152 bytes.
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    // Blocks under two huge pages (4 MiB) are left without advice.
    if (size < 2 * kHugePage) return;
    const auto begin = reinterpret_cast<std::uintptr_t>(block);
    // The start is rounded up and the end rounded down to 2 MiB boundaries, so only huge pages
    // lying wholly inside the block are advised. For example, begin 0x100000 with size 5 MiB ends
    // at 0x600000; first becomes 0x200000, last stays 0x600000, and 4 MiB are advised.
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + size) & ~(kHugePage - 1);
    // The result of madvise is ignored; a refusal leaves the block as it was.
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

using gxr::dtcc::Heights;

// The record size for a type sets the stride of every array read or written here, and the size of
// the batch allocation. Grid records serve every type without three numbers; otherwise the height
// mode picks the integer or the fractional record.
std::size_t pointSize(int type, Heights heights) {
    if (!eng::threeNumberPoint(type)) return sizeof(GxrGridPoint);
    return heights == Heights::wholeMetres ? sizeof(GxrPoint3) : sizeof(GxrPoint3D);
}

// The record's fields in the engine's terms, for the system of the type.
Parameters parametersOf(int type, const GxrCoordParams& r) {
    // Fields shared by all systems are copied first, with angles turned from degrees to radians;
    // scale factor and false origins pass unchanged.
    Parameters p;
    p.falseEasting = r.falseEasting;
    p.falseNorthing = r.falseNorthing;
    p.scaleFactor = r.scaleFactor;
    p.centralMeridian = radians(r.centralMeridian);
    p.originLatitude = radians(r.originLatitude);
    p.standardParallel1 = radians(r.standardParallel1);
    p.standardParallel2 = radians(r.standardParallel2);
    // The shape decides which extra fields count. Local Cartesian reuses the standard-parallel
    // fields: the second carries the origin height in metres, left unconverted, and the first
    // carries the orientation angle. UTM reads its zone override from the heightType field.
    switch (eng::parameterShape(type)) {
    case ParameterShape::heightType:
        p.heightType = r.heightType;
        break;
    case ParameterShape::localOrigin:
        p.originHeight = r.standardParallel2;
        p.orientation = radians(r.standardParallel1);
        break;
    case ParameterShape::utmZone:
        p.zone = r.zone;
        p.zoneOverride = r.heightType;
        break;
    default:
        break;
    }
    // The record carries Polyconic's origin latitude in its scale-factor field.
    if (type == GXR_CS_POLYCONIC) p.originLatitude = radians(r.scaleFactor);
    // The Polyconic override comes after the switch, so it replaces the origin latitude set from
    // originLatitude.
    return p;
}

// Heights travel as whole metres, cut toward zero; values beyond the type's
// range are held at its ends rather than overflowing.
int32_t wholeMetres(double height) {
    // NaN has no integer value, so it becomes 0.
    if (std::isnan(height)) return 0;
    // Both limits are exact doubles, so the cast below only sees values inside int32_t; truncation
    // makes 12.9 give 12 and -12.9 give -12.
    if (height >= 2147483647.0) return INT32_MAX;
    if (height <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(height);
}

// At most size-1 bytes are copied, and the result is always terminated, even when src has no
// terminator within srcSize. For example, size 8 with a ten-letter source keeps the first 7
// letters. size must be at least 1.
void copyText(char* dest, std::size_t size, const char* src, std::size_t srcSize) {
    std::size_t n = strnlen(src, srcSize);
    n = n < size - 1 ? n : size - 1;
    std::memcpy(dest, src, n);
    dest[n] = '\0';
}

// A point of Geodetic, Geocentric or Local Cartesian, of either record.
template <class Point>
Coordinates threeNumbers(int type, const Point& p) {
    // Geodetic angles go from degrees to radians, while the height passes as is. Cartesian x, y
    // and z are copied unchanged.
    Coordinates c;
    if (eng::pointKind(type) == PointKind::geodetic) {
        c.latitude = radians(p.geodetic.latitude);
        c.longitude = radians(p.geodetic.longitude);
        c.height = p.geodetic.height;
    } else {
        c.x = p.cartesian.x;
        c.y = p.cartesian.y;
        c.z = p.cartesian.z;
    }
    return c;
}

// This reverses threeNumbers: radians go back to degrees. The height is cut to whole metres only
// when the record's height field is int32_t, which is decided at compile time for each record
// type.
template <class Point>
void storeThreeNumbers(int type, const Coordinates& c, Point& p) {
    if (eng::pointKind(type) == PointKind::geodetic) {
        p.geodetic.latitude = degrees(c.latitude);
        p.geodetic.longitude = degrees(c.longitude);
        if constexpr (std::is_same_v<decltype(p.geodetic.height), int32_t>) {
            p.geodetic.height = wholeMetres(c.height);
        } else {
            p.geodetic.height = c.height;
        }
    } else {
        p.cartesian.x = c.x;
        p.cartesian.y = c.y;
        p.cartesian.z = c.z;
    }
}

// The untyped array is read as an array of Point. The caller must name the same record type that
// pointSize chose for the array, or the stride and fields are misread.
template <class Point>
const Point& pointAt(const void* points, int index) {
    return static_cast<const Point*>(points)[index];
}

// The record type is chosen by the same rule as pointSize, so the index lands on the same record
// that was allocated or written. Grid records copy every numeric field whatever the kind, and copy
// text only for GEOREF and MGRS.
Coordinates coordinatesOf(int type, const void* points, int index, Heights heights) {
    if (eng::threeNumberPoint(type)) {
        return heights == Heights::wholeMetres ? threeNumbers(type, pointAt<GxrPoint3>(points, index))
                                               : threeNumbers(type, pointAt<GxrPoint3D>(points, index));
    }
    Coordinates c;
    const GxrGridPoint& g = pointAt<GxrGridPoint>(points, index);
    c.easting = g.easting;
    c.northing = g.northing;
    c.zone = g.zone;
    c.hemisphere = g.hemisphere;
    if (eng::pointKind(type) == PointKind::georef) copyText(c.text, sizeof c.text, g.georef, sizeof g.georef);
    if (eng::pointKind(type) == PointKind::mgrs) copyText(c.text, sizeof c.text, g.mgrs, sizeof g.mgrs);
    return c;
}

// Only the fields that belong to the output kind are written; the record's other fields keep
// whatever they held before.
void storeCoordinates(int type, const Coordinates& c, void* points, int index, Heights heights) {
    if (eng::threeNumberPoint(type)) {
        if (heights == Heights::wholeMetres)
            storeThreeNumbers(type, c, static_cast<GxrPoint3*>(points)[index]);
        else
            storeThreeNumbers(type, c, static_cast<GxrPoint3D*>(points)[index]);
        return;
    }
    GxrGridPoint& g = static_cast<GxrGridPoint*>(points)[index];
    switch (eng::pointKind(type)) {
    case PointKind::georef:
        copyText(g.georef, sizeof g.georef, c.text, sizeof c.text);
        break;
    case PointKind::mgrs:
        copyText(g.mgrs, sizeof g.mgrs, c.text, sizeof c.text);
        break;
    case PointKind::utm:
        g.easting = c.easting;
        g.northing = c.northing;
        g.hemisphere = c.hemisphere;
        // The engine's zone is narrowed to the record's int32_t field.
        g.zone = static_cast<int32_t>(c.zone);
        break;
    case PointKind::ups:
        g.easting = c.easting;
        g.northing = c.northing;
        g.hemisphere = c.hemisphere;
        break;
    default:
        g.easting = c.easting;
        g.northing = c.northing;
        break;
    }
}

// The engine's status for a side that is not set to the type.
int checkSideType(Side side, int type) {
    // A failed system query returns its own engine status. A mismatch returns the engine code
    // kInvalidType, so callers translate both cases the same way.
    int current = -1;
    if (int status = Engine::instance().system(side, &current); status != 0) return status;
    return current == type ? 0 : eng::kInvalidType;
}

// Point loading and reading once type and index are known to be valid. The
// batch loop has just set the sides to the types and skips that check.
template <class Point>
int validateGeodetic(const void* points, int index) {
    // Geodetic degrees are validated straight from the record, before any conversion; other kinds
    // get no check here.
    const Point& p = pointAt<Point>(points, index);
    return GXR_GeoCoordValidate(p.geodetic.latitude, p.geodetic.longitude);
}

// The order is: validate, then check the side (unless sideChecked), then load. A validation status
// is already a library code and returns unchanged, while engine statuses are translated.
int loadPoint(Engine& engine, int type, const void* points, int index, bool sideChecked, Heights heights) {
    if (eng::pointKind(type) == PointKind::geodetic) {
        const int status = heights == Heights::wholeMetres ? validateGeodetic<GxrPoint3>(points, index)
                                                           : validateGeodetic<GxrPoint3D>(points, index);
        if (status != GXR_OK) return status;
    }
    if (!sideChecked) {
        if (int status = checkSideType(Side::input, type); status != 0) return translate(status);
    }
    const int status = engine.setInputCoordinates(coordinatesOf(type, points, index, heights));
    return status != 0 ? translate(status) : GXR_OK;
}

// The status of the conversion is ORed with the status of fetching the output, so warnings from
// either survive. Any bit outside kWarningBits is an error and nothing is stored. With only
// warnings, the point is stored, and a translation to GXR_DTCC_WARNING is reported as GXR_OK.
int readPoint(Engine& engine, int converted, int type, void* points, int index, Heights heights) {
    const Coordinates* c = nullptr;
    const int combined = converted | engine.outputCoordinates(&c);
    if (combined & ~eng::kWarningBits) return translate(combined);
    storeCoordinates(type, *c, points, index, heights);
    if (combined == 0) return GXR_OK;
    const int status = translate(combined);
    return status == GXR_DTCC_WARNING ? GXR_OK : status;
}

// A null array is reported before a bad type or index. The input side must already be set to the
// type.
int setPoint(int type, int index, const void* points, Heights heights) {
    if (points == nullptr) return GXR_NULL_POINTER;
    if (!validType(type) || index < 0) return GXR_INVALID_FLAG;
    return loadPoint(Engine::instance(), type, points, index, false, heights);
}

// The conversion runs before type and index are checked, so its error is reported first. On a side
// mismatch, its warning bits join the mismatch status before translation.
int getPoint(int type, int index, void* points, Heights heights) {
    if (points == nullptr) return GXR_NULL_POINTER;
    Engine& engine = Engine::instance();
    const int converted = engine.convert();
    if (converted & ~eng::kWarningBits) return translate(converted);
    if (!validType(type) || index < 0) return GXR_INVALID_FLAG;
    if (int status = checkSideType(Side::output, type); status != 0) return translate(converted | status);
    return readPoint(engine, converted, type, points, index, heights);
}

// Each of the first count slots of both arrays is passed to GXR_PtrFree.
void releaseList(char** codes, char** names, int count) {
    for (int i = 0; i < count; ++i) {
        GXR_PtrFree(reinterpret_cast<void**>(&codes[i]));
        GXR_PtrFree(reinterpret_cast<void**>(&names[i]));
    }
}

} // namespace

namespace gxr::dtcc {

// The engine's sides and datums are set from the names, parameters are applied, and a block of
// count output records is allocated. Each point is then loaded, converted and read into the block.
// The loop stops at the first failing point. A set afterwards callback runs on the engine only
// when everything succeeded.
int convertBatch(const char* inputDatum, const char* outputDatum, const char* inputSystem,
                 const char* outputSystem, const GxrCoordParams* inputParams,
                 const GxrCoordParams* outputParams, int count, const void* inputPoints,
                 GxrPointArray* result, GxrDiagnostic* diagnostic,
                 const std::function<int(engine::Engine&)>& afterwards, Heights heights) {
    // inputPoints may be null only when there are no points.
    if (inputDatum == nullptr || outputDatum == nullptr || inputSystem == nullptr ||
        outputSystem == nullptr || result == nullptr || diagnostic == nullptr ||
        (count > 0 && inputPoints == nullptr))
        return GXR_NULL_POINTER;
    if (count < 0) return GXR_INVALID_FLAG;
    return withEngine(diagnostic, [&](Engine& engine) -> int {
        int engineStatus = 0;
        long inputIndex = 0, outputIndex = 0, inputDatumIndex = 0, outputDatumIndex = 0;
        // Each engine step runs only while every earlier one returned 0, so engineStatus holds the
        // first failure.
        if (engineStatus == 0) engineStatus = engine.systemIndex(inputSystem, &inputIndex);
        // systemIndex is one-based and setSystem zero-based: index 1 becomes type 0.
        if (engineStatus == 0) engineStatus = engine.setSystem(Side::input, static_cast<int>(inputIndex - 1));
        if (engineStatus == 0) engineStatus = engine.systemIndex(outputSystem, &outputIndex);
        if (engineStatus == 0)
            engineStatus = engine.setSystem(Side::output, static_cast<int>(outputIndex - 1));
        if (engineStatus == 0) engineStatus = engine.datumIndex(inputDatum, &inputDatumIndex);
        if (engineStatus == 0) engineStatus = engine.setDatum(Side::input, inputDatumIndex);
        if (engineStatus == 0) engineStatus = engine.datumIndex(outputDatum, &outputDatumIndex);
        if (engineStatus == 0) engineStatus = engine.setDatum(Side::output, outputDatumIndex);

        int libraryStatus = GXR_OK;
        if (engineStatus == 0) {
            const int inputType = static_cast<int>(inputIndex - 1);
            const int outputType = static_cast<int>(outputIndex - 1);
            // Direction 0 is the input side and 1 the output side. A null record leaves that
            // side's parameters as they were.
            if (inputParams != nullptr) libraryStatus = GXR_CoordParamSet(0, inputType, inputParams);
            if (libraryStatus == GXR_OK && outputParams != nullptr)
                libraryStatus = GXR_CoordParamSet(1, outputType, outputParams);
            if (libraryStatus == GXR_OK) {
                void* block = nullptr;
                if (GXR_MemGet(&block, static_cast<std::size_t>(count), pointSize(outputType, heights)) !=
                    GXR_OK) {
                    libraryStatus = GXR_NO_MEMORY;
                } else {
                    adviseHugePages(block, static_cast<std::size_t>(count) * pointSize(outputType, heights));
                    // The block reaches the caller before the loop, so it is returned even when a
                    // point fails.
                    result->points = block;
                    // The sides were just set to these types, so the exported
                    // building blocks' checks are done once here rather than per point.
                    for (int i = 0; i < count && libraryStatus == GXR_OK; ++i) {
                        // sideChecked is true because the sides were set to these types just
                        // above.
                        libraryStatus = loadPoint(engine, inputType, inputPoints, i, true, heights);
                        if (libraryStatus != GXR_OK) break;
                        // An error bit from the conversion stops the point. Warnings alone go on
                        // into readPoint, which stores the point.
                        const int converted = engine.convert();
                        libraryStatus = converted & ~eng::kWarningBits
                                            ? translate(converted)
                                            : readPoint(engine, converted, outputType, block, i, heights);
                    }
                    result->count = count;
                }
            }
        }
        // The diagnostic is filled for engineStatus in every case, including when it is 0.
        const int diagnosticStatus = GXR_DtccDiagnosticGet(engineStatus, diagnostic);
        // Precedence: a library failure first, then the callback's result, then a diagnostic
        // failure, and last the engine status.
        if (libraryStatus != GXR_OK) return libraryStatus;
        if (diagnosticStatus == GXR_OK && engineStatus == 0 && afterwards) return afterwards(engine);
        if (diagnosticStatus != GXR_OK) return diagnosticStatus;
        return engineStatus != 0 ? translate(engineStatus) : GXR_OK;
    });
}

} // namespace gxr::dtcc

extern "C" {

int GXR_CoordParamSet(int direction, int type, const GxrCoordParams* params) {
    if (params == nullptr) return GXR_NULL_POINTER;
    // Direction must be 0 for input or 1 for output.
    if (!validType(type) || (direction != 0 && direction != 1)) return GXR_INVALID_FLAG;
    const ParameterShape shape = eng::parameterShape(type);
    // Types with no parameters accept any record and change nothing.
    if (shape == ParameterShape::none) return GXR_OK;
    Engine& engine = Engine::instance();
    int status = 0;
    if (shape == ParameterShape::gridDigits) {
        // Grid-digit systems set the engine-wide precision, whatever the direction.
        status = engine.setPrecision(params->precision);
    } else {
        const Side side = direction == 0 ? Side::input : Side::output;
        status = engine.setParameters(side, type, parametersOf(type, *params));
    }
    return status != 0 ? translate(status) : GXR_OK;
}

int GXR_CoordPointSet(int type, int index, const void* points) {
    return setPoint(type, index, points, Heights::wholeMetres);
}

int GXR_CoordPointSet3D(int type, int index, const void* points) {
    return setPoint(type, index, points, Heights::fractional);
}

int GXR_CoordinateGet(int type, int index, void* points) {
    return getPoint(type, index, points, Heights::wholeMetres);
}

int GXR_CoordinateGet3D(int type, int index, void* points) {
    return getPoint(type, index, points, Heights::fractional);
}

int GXR_CoordinatesConvert(const char* inputDatum, const char* outputDatum, const char* inputSystem,
                           const char* outputSystem, const GxrCoordParams* inputParams,
                           const GxrCoordParams* outputParams, int count, const void* inputPoints,
                           GxrPointArray* result, GxrDiagnostic* diagnostic) {
    return convertBatch(inputDatum, outputDatum, inputSystem, outputSystem, inputParams, outputParams, count,
                        inputPoints, result, diagnostic, {}, Heights::wholeMetres);
}

int GXR_CoordinatesConvert3D(const char* inputDatum, const char* outputDatum, const char* inputSystem,
                             const char* outputSystem, const GxrCoordParams* inputParams,
                             const GxrCoordParams* outputParams, int count, const void* inputPoints,
                             GxrPointArray* result, GxrDiagnostic* diagnostic) {
    return convertBatch(inputDatum, outputDatum, inputSystem, outputSystem, inputParams, outputParams, count,
                        inputPoints, result, diagnostic, {}, Heights::fractional);
}

int GXR_CoordinateConvert(const char* inputDatum, const char* outputDatum, int inputType, int outputType,
                          const GxrCoordParams* inputParams, const GxrCoordParams* outputParams, int count,
                          const void* inputPoints, void** resultPoints) {
    // Only resultPoints is checked here; the other pointers are checked by the batch call.
    if (resultPoints == nullptr) return GXR_NULL_POINTER;
    Engine& engine = Engine::instance();
    // The buffers are zeroed and one byte longer than a code, so a code of full length stays
    // terminated.
    char inputCode[eng::kSystemCodeLength + 1] = {}, outputCode[eng::kSystemCodeLength + 1] = {};
    // Zero-based types become one-based catalogue positions for looking up the code.
    if (int status = engine.systemCode(inputType + 1L, inputCode); status != 0) return translate(status);
    if (int status = engine.systemCode(outputType + 1L, outputCode); status != 0) return translate(status);
    GxrPointArray result{};
    GxrDiagnostic diagnostic{};
    const int status = GXR_CoordinatesConvert(inputDatum, outputDatum, inputCode, outputCode, inputParams,
                                              outputParams, count, inputPoints, &result, &diagnostic);
    *resultPoints = result.points;
    // The diagnostic is local and dropped; a warning counts as success. resultPoints is written
    // whatever the status, and stays null when nothing was allocated.
    return status == GXR_DTCC_WARNING ? GXR_OK : status;
}

int GXR_CoordinateSystemListGet(GxrCoordSysList* list, GxrDiagnostic* diagnostic) {
    if (list == nullptr || diagnostic == nullptr) return GXR_NULL_POINTER;
    return withEngine(diagnostic, [&](Engine& engine) -> int {
        long count = 0;
        int engineStatus = engine.systemCount(&count);
        int cut = GXR_OK;
        // Beyond the list's capacity, the count is capped and the cut is reported even if every
        // entry fills.
        if (count > GXR_COORD_SYSTEMS) {
            count = GXR_COORD_SYSTEMS;
            cut = GXR_DTCC_TABLE_SMALL;
        }
        // The count is stored before filling, so after an early stop it can exceed the entries
        // actually filled.
        list->count = static_cast<int32_t>(count);
        for (long k = 1; k <= count && engineStatus == 0; ++k) {
            char*& name = list->names[k - 1];
            char*& code = list->codes[k - 1];
            // An allocation failure returns at once; entries filled earlier stay in the list.
            if ((name = newText(eng::kSystemNameLength + 1)) == nullptr) return GXR_NO_MEMORY;
            engineStatus = engine.systemName(k, name);
            if (engineStatus != 0) break;
            // The code buffer is 4 bytes.
            if ((code = newText(4)) == nullptr) return GXR_NO_MEMORY;
            engineStatus = engine.systemCode(k, code);
        }
        // A cut takes precedence over an engine error, and no diagnostic is fetched for it.
        if (cut != GXR_OK) return cut;
        if (engineStatus != 0) {
            GXR_DtccDiagnosticGet(engineStatus, diagnostic);
            return translate(engineStatus);
        }
        return GXR_OK;
    });
}

// Names are copied into new strings in the caller's array, and the temporary list is released
// afterwards.
int GXR_CoordSysListGet(int* count, char** names) {
    if (count == nullptr || names == nullptr) return GXR_NULL_POINTER;
    GxrCoordSysList list{};
    GxrDiagnostic diagnostic{};
    int status = GXR_CoordinateSystemListGet(&list, &diagnostic);
    // Only full success copies names, so a cut catalogue leaves names untouched.
    if (status == GXR_OK) {
        *count = list.count;
        for (int i = 0; i < list.count; ++i) {
            const std::size_t size = std::strlen(list.names[i]) + 1;
            if ((names[i] = newText(size)) == nullptr) {
                status = GXR_NO_MEMORY;
                break;
            }
            std::memcpy(names[i], list.names[i], size);
        }
    }
    // All capacity slots are released; slots never filled still hold the null pointers from
    // list{}.
    releaseList(list.codes, list.names, GXR_COORD_SYSTEMS);
    return status;
}

} // extern "C"
