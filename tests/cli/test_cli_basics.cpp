/*
 * Runs the command-line program for help, expecting usage text and exit 0, and for an unknown
 * command, expecting exit 2.
 */
#include "CliRun.h"

#include <gtest/gtest.h>

TEST(Cli, HelpAndUnknownCommand)
{
    const CliResult help = runCli({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.out.contains("usage: cinelune-cli")) << help.out.toStdString();

    const CliResult bad = runCli({"no-such-command"});
    EXPECT_EQ(bad.code, 2);
    EXPECT_TRUE(bad.err.contains("unknown command"));
}
