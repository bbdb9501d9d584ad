/* Every host header compiles as C; the variadic and short forms work. */
#include <stdio.h>
#include <string.h>

#include "hespr.h"
#include "kpllib.h"
#include "qovlib.h"
#include "vyqlib.h"
#include "xeq_host.h"
#include "xeqed.h"
#include "ygalib.h"

/* Prints the reason to stderr and returns 1, so main can hand the result of fail straight back as
   the process exit status. */
static int fail(const char* what) {
    fprintf(stderr, "FAIL: %s\n", what);
    return 1;
}

int main(void) {
    const char* text = "{\"format\": \"xeq-model\", \"version\": 1, \"name\": \"c\", \"objects\": ["
                       "{\"name\": \"top.n\", \"type\": \"node\", \"attributes\": "
                       "{\"Count\": 1, \"Ratio\": 0.5, \"Label\": \"a\"}}]}";
    char error[256] = "";
    /* On failure Parse returns a null handle and writes its message into error, bounded by sizeof
       error (256 bytes). */
    XeqT_Model_Handle model = Xeq_Host_Model_Parse(text, "c", error, sizeof error);
    if (!model) return fail(error);
    XeqT_Obj_Handle n = Xeq_Obj_From_Hname_Get(model, "top.n");
    int count = 0;
    double ratio = 0;
    char label[XEQC_ATTR_TEXT_SIZE];
    /* One Set name takes an int, a double and a string, so each of these calls exercises a
       different argument type through the same form. */
    if (!Xeq_Obj_Attr_Set(n, "Count", 5) || !Xeq_Obj_Attr_Set(n, "Ratio", 2.25) ||
        !Xeq_Obj_Attr_Set(n, "Label", "text"))
        return fail("variadic set");
    /* Setting an attribute the object does not have must fail rather than create it. */
    if (Xeq_Obj_Attr_Set(n, "Missing", 1)) return fail("variadic set of a missing attribute");
    if (!Xeq_Obj_Attr_Get(n, "Count", &count) || count != 5) return fail("untyped int read");
    if (!Xeq_Obj_Attr_Get(n, "Ratio", &ratio) || ratio != 2.25) return fail("untyped double read");
    if (!Xeq_Obj_Attr_Get(n, "Label", label) || strcmp(label, "text") != 0) return fail("untyped text read");
    char symbol[XEQC_SYMBOL_SIZE];
    /* Count has no symbol table, so reading it as a symbol must fail. */
    if (Xeq_Obj_Attr_Symbol_Get(n, "Count", symbol)) return fail("a plain value read as a symbol");
    if (!Xeq_Obj_Attr_Desc_Nth_Get(n, 0, symbol) || strcmp(symbol, "Count") != 0)
        return fail("attribute name");
    Xeq_Host_Model_Close(model);
    /* The exit status is 0 only when both header markers hold the expected values; otherwise fail
       reports "markers". */
    return This_File_Was_Compiled_With_VALDRIC_Release_90A == 90 && Yga_Init(2, 0, 0) == 1 ? 0
                                                                                           : fail("markers");
}
