// Failures that must not stop what they happen in: kept, and reported together at the end.
#pragma once

#include "errors.h"

#include <exception>

namespace quarvel::core {

/**
 * Failures of a finish that must not stop it: each is kept, the finish goes on, and they are
 * reported together once it is done, so that no test is left half finished.
 */
class DeferredErrors
{
public:
    template <typename Step> void run(Step step, const AnsiString& detail = {})
    {
        try {
            step();
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& error) {
            if (m_count++ == 0 && detail.empty())
                m_first = std::current_exception();
            else
                m_first = nullptr;
            m_text += (m_text.empty() ? "" : "\n") + error.message();
            if (!detail.empty())
                m_detail += (m_detail.empty() ? "" : "\n") + detail;
        }
    }
    /** Reports what was kept: a single failure as itself, several in one message. */
    void rethrow() const
    {
        if (m_first)
            std::rethrow_exception(m_first);
        if (m_count > 0)
            throw Exception(m_text, m_detail);
    }
    /**
     * Reports what was kept so far through `show` (the error box) and forgets it, for failures
     * that must be heard before what comes next waits on the typist.
     */
    template <typename Show> void reportNow(Show show)
    {
        try {
            rethrow();
        } catch (const Exception& error) {
            *this = DeferredErrors();
            show(error);
        }
    }

private:
    int m_count = 0;
    std::exception_ptr m_first;
    AnsiString m_text;
    AnsiString m_detail;
};

} // namespace quarvel::core
