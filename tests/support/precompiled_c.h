/* The C side of the test programs' precompiled header: no header on purpose,
 * so that the C sources that check the platform headers stand on their own.
 * (A precompiled header may not be an empty translation unit.) */
typedef int melv_precompiled_c_header;
