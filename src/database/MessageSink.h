#pragma once
// The one way the messages of a connection or an ECG database (a `Source` with
// SetMessageSink) are kept from the user for a while: while a CMessageSink lives, what the
// source reports goes into it, the first message only, instead of being shown. It is set
// before anything is reported and the sink before it is given back when it goes, whatever
// way the step ends; neither end allocates or throws.
#include <string>
#include <utility>

template <typename Source> class CMessageSink {
public:
    // The first message goes into the sink's own text (Text()).
    explicit CMessageSink(Source* source) noexcept
        : CMessageSink(source, strOwn)
    {
    }
    // The first message goes into `into`, which outlives the sink.
    CMessageSink(Source* source, std::string& into) noexcept
        : pSource(source)
        , pText(&into)
        , pPrevious(source ? source->SetMessageSink(&into) : nullptr)
    {
    }
    ~CMessageSink()
    {
        if (pSource)
            pSource->SetMessageSink(pPrevious);
    }
    CMessageSink(const CMessageSink&) = delete;
    CMessageSink& operator=(const CMessageSink&) = delete;

    const std::string& Text() const { return *pText; }
    // The text taken out of the sink (which is empty again); nothing is allocated.
    std::string Take() noexcept { return std::exchange(*pText, std::string()); }

private:
    Source* pSource;
    std::string strOwn;
    std::string* pText;
    std::string* pPrevious;
};
