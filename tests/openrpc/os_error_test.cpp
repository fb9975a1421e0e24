// The one form of a system error in messages: its text, then its number.
#include <gtest/gtest.h>

#include <cerrno>
#include <future>
#include <system_error>

#include <boost/asio/error.hpp>
#include <boost/system/error_code.hpp>

#include "openrpc/os_error.hpp"

namespace {

using openrpc::os_error_text;

TEST(OsErrorText, SystemErrorsCarryTheirNumber) {
    // errno values as the standard library reports them (write(2) and friends).
    EXPECT_EQ(os_error_text(std::error_code(ENOENT, std::system_category())), "No such file or directory (os error 2)");
    EXPECT_EQ(os_error_text(std::error_code(ENOSPC, std::system_category())), "No space left on device (os error 28)");
    EXPECT_EQ(os_error_text(std::make_error_code(std::errc::connection_refused)), "Connection refused (os error 111)");
    // The same errors as Asio reports them.
    EXPECT_EQ(os_error_text(boost::system::error_code(ENOENT, boost::system::system_category())),
              "No such file or directory (os error 2)");
    EXPECT_EQ(os_error_text(boost::system::error_code(boost::asio::error::connection_refused)),
              "Connection refused (os error 111)");
    EXPECT_EQ(os_error_text(boost::system::errc::make_error_code(boost::system::errc::filename_too_long)),
              "File name too long (os error 36)");
}

TEST(OsErrorText, OtherErrorsAreTheirMessageAlone) {
    const boost::system::error_code eof = boost::asio::error::eof;
    EXPECT_EQ(os_error_text(eof), eof.message());
    EXPECT_EQ(os_error_text(eof).find("os error"), std::string::npos);
    const std::error_code broken_promise = std::make_error_code(std::future_errc::broken_promise);
    EXPECT_EQ(os_error_text(broken_promise), broken_promise.message());
}

}  // namespace
