/* A private data directory holding only media/sound.ini, for tests of the
 * tune player and of the modules that sound tunes. */
#pragma once
#include "music.h"
#include "testhost.h"
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

class TuneDir {
  public:
    TuneDir()
    {
        if (!getcwd(oldcwd, sizeof(oldcwd)))
            oldcwd[0] = 0;
        strcpy(dir, "/tmp/orv_tunes_XXXXXX");
        if (!mkdtemp(dir))
            ADD_FAILURE() << "mkdtemp";
        if (chdir(dir) != 0)
            ADD_FAILURE() << "chdir";
        mkdir("media", 0755);
    }
    ~TuneDir()
    {
        unlink("media/sound.ini");
        rmdir("media");
        if (chdir(oldcwd) != 0)
            ADD_FAILURE() << "chdir back";
        rmdir(dir);
    }
    void Write(const std::string &text)
    {
        FILE *f = fopen("media/sound.ini", "w");
        ASSERT_TRUE(f);
        fputs(text.c_str(), f);
        fclose(f);
    }
    void Remove() { unlink("media/sound.ini"); }

    /* One note per event, event e at the frequency of note index e + 4
     * (c0 upwards, every one different), 100 ms long; ToneEvent maps back. */
    void WriteOneNotePerEvent()
    {
        std::string s;
        for (int e = 0; e < MUSIC_TOTAL; e++) {
            s += std::string("[") + MUSIC_SectionName((enum Music)e) + "]\n";
            s += std::string(MUSIC_NoteMap()[e + 4].str) + " = 100\n";
        }
        Write(s);
    }
    static int ToneEvent(const TestTone &t)
    {
        for (int e = 0; e < MUSIC_TOTAL; e++)
            if (MUSIC_NoteMap()[e + 4].note == t.freq)
                return e;
        return -1;
    }
    /* The events whose tunes started, in order (one-note tunes only). */
    static std::vector<int> Events()
    {
        std::vector<int> v;
        for (auto &t : test_tones)
            v.push_back(ToneEvent(t));
        return v;
    }

  private:
    char oldcwd[4096];
    char dir[64];
};
