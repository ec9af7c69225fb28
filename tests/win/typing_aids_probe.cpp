// Prints what a contest PC would say before a test of what can put a prepared text in at once,
// in UTF-8, or nothing when it would say nothing: for the test that sets the registry around it.
#include "core/ansi_text.h"
#include "win/typing_aids.h"

#include <cstdio>

int main()
{
    if (const auto notice = quarvel::win::preparedTextNotice())
        std::printf("%s\n", quarvel::core::utf8FromAnsi(*notice).c_str());
    return 0;
}
