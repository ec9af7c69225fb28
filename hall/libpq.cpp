// Opening libpq and looking up each call once.
#include "libpq.h"

#include "hall_error.h"
#include "libpq_library.h"

#include <optional>
#include <string>

namespace quarvel::hall {
namespace {

// Fills one table of libpq's functions at run time and hands it to the rest of the program. The
// first libpq() call runs open(), which loads the library and has find() look up each entry by
// name. Failures travel as text beside the table until libpq() turns them into a HallError, so
// callers get a complete table or an exception.
struct Opened
{
    Libpq calls{};
    std::string failure; ///< empty when every call was found
};

// Call is deduced from the table's member, so the cast takes that member's own pointer type. Only
// the first missing name is kept: if PQflush and PQclear are both absent, the message names
// PQflush.
template <typename Call>
void find(void* library, const char* name, Call& call, std::string& failure)
{
    call = reinterpret_cast<Call>(libpqLibraryCall(library, name));
    if (call == nullptr && failure.empty())
        failure = std::string("PostgreSQL 客户端库 ") + kLibpqLibraryName + " 缺少 " + name;
}

Opened open()
{
    Opened opened;
    void* library = openLibpqLibrary(opened.failure);
    // Returns before any lookup, leaving the reason to what openLibpqLibrary() put in failure.
    if (library == nullptr)
        return opened;
    Libpq& c = opened.calls;
    std::string& f = opened.failure;
    find(library, "PQconnectdbParams", c.PQconnectdbParams, f);
    find(library, "PQstatus", c.PQstatus, f);
    find(library, "PQerrorMessage", c.PQerrorMessage, f);
    find(library, "PQfinish", c.PQfinish, f);
    find(library, "PQsetNoticeProcessor", c.PQsetNoticeProcessor, f);
    find(library, "PQsocket", c.PQsocket, f);
    find(library, "PQconsumeInput", c.PQconsumeInput, f);
    find(library, "PQnotifies", c.PQnotifies, f);
    find(library, "PQexec", c.PQexec, f);
    find(library, "PQexecParams", c.PQexecParams, f);
    find(library, "PQsendQueryParams", c.PQsendQueryParams, f);
    find(library, "PQisBusy", c.PQisBusy, f);
    find(library, "PQgetResult", c.PQgetResult, f);
    find(library, "PQflush", c.PQflush, f);
    find(library, "PQresultStatus", c.PQresultStatus, f);
    find(library, "PQresultErrorField", c.PQresultErrorField, f);
    find(library, "PQclear", c.PQclear, f);
    find(library, "PQntuples", c.PQntuples, f);
    find(library, "PQnfields", c.PQnfields, f);
    find(library, "PQgetisnull", c.PQgetisnull, f);
    find(library, "PQgetvalue", c.PQgetvalue, f);
    find(library, "PQgetlength", c.PQgetlength, f);
    find(library, "PQescapeLiteral", c.PQescapeLiteral, f);
    find(library, "PQescapeIdentifier", c.PQescapeIdentifier, f);
    find(library, "PQencryptPasswordConn", c.PQencryptPasswordConn, f);
    find(library, "PQconninfoParse", c.PQconninfoParse, f);
    find(library, "PQconninfoFree", c.PQconninfoFree, f);
    find(library, "PQfreemem", c.PQfreemem, f);
    find(library, "PQconnectStartParams", c.PQconnectStartParams, f);
    find(library, "PQconnectPoll", c.PQconnectPoll, f);
    find(library, "PQconninfo", c.PQconninfo, f);
    return opened;
}

} // namespace

const Libpq& libpq()
{
    // open() records a failure instead of throwing it, so the static still counts as initialised:
    // later calls throw the same message again, with no new attempt until the program restarts.
    static const Opened opened = open(); // thread-safe, once
    if (!opened.failure.empty())
        throw HallError(opened.failure);
    return opened.calls;
}

} // namespace quarvel::hall
