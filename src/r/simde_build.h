// The SIMDe headers this build was compiled against, for the report.
#ifndef VANTREL_SIMDE_BUILD_H
#define VANTREL_SIMDE_BUILD_H

extern "C" {
// Version text of the SIMDe headers, and the upstream commit of that
// release when the build knows it, else "unknown".
const char *simde_version_text(void);
const char *simde_commit_text(void);
}

#endif
