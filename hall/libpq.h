// libpq, opened the first time the hall needs it.
#pragma once

#include <libpq-fe.h>

namespace quarvel::hall {

/**
 * The libpq calls the hall makes. The library is opened at the first call of libpq(), not when
 * the program starts: with its TLS, Kerberos and LDAP libraries it cost a typing PC without a
 * contest a fifth of its start-up and 5 MB.
 */
struct Libpq
{
    decltype(&::PQconnectdbParams) PQconnectdbParams;
    decltype(&::PQstatus) PQstatus;
    decltype(&::PQerrorMessage) PQerrorMessage;
    decltype(&::PQfinish) PQfinish;
    decltype(&::PQsetNoticeProcessor) PQsetNoticeProcessor;
    decltype(&::PQsocket) PQsocket;
    decltype(&::PQconsumeInput) PQconsumeInput;
    decltype(&::PQnotifies) PQnotifies;
    decltype(&::PQexec) PQexec;
    decltype(&::PQexecParams) PQexecParams;
    decltype(&::PQsendQueryParams) PQsendQueryParams;
    decltype(&::PQisBusy) PQisBusy;
    decltype(&::PQgetResult) PQgetResult;
    decltype(&::PQflush) PQflush;
    decltype(&::PQresultStatus) PQresultStatus;
    decltype(&::PQresultErrorField) PQresultErrorField;
    decltype(&::PQclear) PQclear;
    decltype(&::PQntuples) PQntuples;
    decltype(&::PQnfields) PQnfields;
    decltype(&::PQgetisnull) PQgetisnull;
    decltype(&::PQgetvalue) PQgetvalue;
    decltype(&::PQgetlength) PQgetlength;
    decltype(&::PQescapeLiteral) PQescapeLiteral;
    decltype(&::PQescapeIdentifier) PQescapeIdentifier;
    decltype(&::PQencryptPasswordConn) PQencryptPasswordConn;
    decltype(&::PQconninfoParse) PQconninfoParse;
    decltype(&::PQconninfoFree) PQconninfoFree;
    decltype(&::PQfreemem) PQfreemem;
    decltype(&::PQconnectStartParams) PQconnectStartParams;
    decltype(&::PQconnectPoll) PQconnectPoll;
    decltype(&::PQconninfo) PQconninfo;
};

/** The library's calls; throws HallError naming the library when it cannot be opened. */
const Libpq& libpq();

} // namespace quarvel::hall
