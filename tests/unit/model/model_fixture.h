/* A model-file test: a fresh data directory, default transmitter with the
 * CYRF6936 module and its amplifier, no protocol command functions. */
#pragma once
#include "config/cfg_tempdir.h"
#include "config/layout.h"
#include "config/modelfile.h"
#include "inputs.h"
#include "model.h"
#include "protocol/protocol.h"
#include "telemetry.h"
#include "testhost.h"
#include "tx.h"

class ModelFile : public CfgDir
{
  protected:
    void SetUp() override
    {
        CfgDir::SetUp();
        TEST_Reset();
        TX_SetDefaults(&Transmitter);
        memset(Transmitter.module_enable, 0, sizeof(Transmitter.module_enable));
        Transmitter.module_enable[CYRF6936].port = 0xBBBBBBBBu;
        Transmitter.module_poweramp = 1 << CYRF6936;
        PROTO_Cmds = NULL;
        proto_state = 0;
        /* a fresh store of the DEVO family: a model loaded by an earlier test
         * may have typed it for its own protocol */
        memset(&Telemetry, 0, sizeof(Telemetry));
        mkdir("models", 0755);
        mkdir("layout", 0755);
        mkdir("template", 0755);
    }
    /* Loads text as model n; the console holds what the reader said. */
    void Load(const std::string &text, int n = 1)
    {
        char path[40];
        CONFIG_ModelPath(path, sizeof(path), n);
        Write(path, text);
        TEST_ClearConsole();
        CONFIG_ReadModel(n);
    }
    /* Writes the current model as model n and returns the file. */
    std::string Save(int n = 1)
    {
        EXPECT_EQ(1, CONFIG_WriteModel(n));
        char path[40];
        CONFIG_ModelPath(path, sizeof(path), n);
        return Read(path);
    }
    static bool Has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }
    static bool Said(const std::string &part) { return Has(TEST_Console(), part); }
    /* The lines of one section of a written file ("[mixer]" sections by index). */
    static std::string Section(const std::string &file, const std::string &header, int index = 0)
    {
        size_t pos = 0;
        for (int i = 0; i <= index; i++) {
            pos = file.find(header + "\n", i ? pos + 1 : 0);
            if (pos == std::string::npos)
                return "<none>";
        }
        size_t start = pos + header.size() + 1;
        size_t end = file.find("\n[", start);
        std::string s = file.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
        while (!s.empty() && s[s.size() - 1] == '\n')
            s.erase(s.size() - 1);
        return s + "\n";
    }
};
