// Exports both reader libraries carry beside their device functions, for
// callers that were built against them. They take no part in talking to
// the reader. Compiled into each library; each exports its own copy.
#include <cstdint>

#define BOILERPLATE_API __attribute__((visibility("default")))

extern "C" {
BOILERPLATE_API extern int32_t nQuillon;
BOILERPLATE_API int32_t fnQuillon(void);

int32_t nQuillon = 0;

int32_t fnQuillon(void)
{
    return 42;
}
}

class BOILERPLATE_API CQuillon {
public:
    CQuillon();
    CQuillon& operator=(const CQuillon&);
};

CQuillon::CQuillon() = default;

CQuillon& CQuillon::operator=(const CQuillon&)
{
    return *this;
}
