// GStreamer is initialised once for the whole executable and our elements are
// registered the way the program does it at start-up.
#include "orvpack/uOrvElements.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

namespace {

class GstEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        gst_init(nullptr, nullptr);
        ASSERT_TRUE(RegisterOrvElements());
    }
};

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new GstEnvironment);

} // namespace
