// The one compilation of GoogleTest's header that every test program reuses.
