// Stand-ins for the update module in the loader's tests, one a build: QC_TEST_MODULE_WORKS makes
// a manager whose code is the module's (the product it knows is "test-module"),
// QC_TEST_MODULE_THROWS an entry point that throws what is no std::exception, and
// QC_TEST_MODULE_OTHER_VERSION a module of another version.
#include "Controller/Interfaces/UpdateModule.h"

namespace
{

class TestModuleManager : public Tarvel::Baltaro::NullUpdateManager
{
public:
    Tarvel::Baltaro::ProductRecord GetProduct(const Tarvel::Baltaro::ProductKey& key) override
    {
        Tarvel::Baltaro::ProductRecord record;
        record.version = key.sku + " from the test module";
        return record;
    }
};

} // namespace

extern "C"
{
    Tarvel::Baltaro::UpdateModuleEntry QuilletMakeUpdateManager;

    __attribute__((visibility("default"))) extern const unsigned QuilletUpdateModuleVersion;
#ifdef QC_TEST_MODULE_OTHER_VERSION
    const unsigned QuilletUpdateModuleVersion = Tarvel::Baltaro::kUpdateModuleVersion + 1;
#else
    const unsigned QuilletUpdateModuleVersion = Tarvel::Baltaro::kUpdateModuleVersion;
#endif

    __attribute__((visibility("default"))) Tarvel::Baltaro::IUpdateManager*
    QuilletMakeUpdateManager(const std::string&, const std::string&, const std::string&)
    {
#ifdef QC_TEST_MODULE_THROWS
        throw 42;
#else
        return new TestModuleManager;
#endif
    }
}
