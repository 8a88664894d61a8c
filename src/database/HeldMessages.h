#pragma once
// While it lives, the engine's messages of a connection or an ECG database (anything
// with HoldMessages) are kept instead of shown; the first one is Text().
#include <string>

template <typename Source> class CHeldMessages {
public:
    explicit CHeldMessages(Source* source)
        : pSource(source)
        , pPrevious(source ? source->HoldMessages(&strText) : nullptr)
    {
    }
    ~CHeldMessages()
    {
        if (pSource)
            pSource->HoldMessages(pPrevious);
    }
    CHeldMessages(const CHeldMessages&) = delete;
    CHeldMessages& operator=(const CHeldMessages&) = delete;

    const std::string& Text() const { return strText; }

private:
    Source* pSource;
    std::string strText;
    std::string* pPrevious;
};
