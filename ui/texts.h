// texts.h -- every text the wizard shows or registers: class names, captions,
// control texts and messages. The source is UTF-8 and the build turns each literal
// into code page 932 bytes, the form every ANSI (...A) Win32 call here expects.
#ifndef EON_UI_TEXTS_H
#define EON_UI_TEXTS_H

// A target built without -fexec-charset=CP932 would register wrong class names and
// show mojibake; these sizes only hold for Shift_JIS bytes.
static_assert(sizeof("画面７") == 7, "literals must be code page 932: 画面７ is 6 bytes");
static_assert(sizeof("ＭＳ 明朝") == 10, "literals must be code page 932");

// Class names. Screens 7 and 8 end in the full-width digits ７ and ８; every other
// class name ends in ASCII digits ("画面7" would be a different class).
#define CLS_SCREEN1  "画面1"
#define CLS_SCREEN2  "画面2"
#define CLS_SCREEN3  "画面3"
#define CLS_SCREEN4  "画面4"
#define CLS_SCREEN5  "画面5"
#define CLS_SCREEN6  "画面6"
#define CLS_SCREEN7  "画面７"
#define CLS_SCREEN8  "画面８"
#define CLS_SCREEN9  "画面9"
#define CLS_SCREEN10 "画面10"
#define CLS_SCREEN11 "画面11"
#define CLS_SCREEN12 "画面12"
#define CLS_SCREEN13 "画面13"

// Captions.
#define CAP_FILE_SELECT     "ファイル指定"
#define CAP_METHOD_SELECT   "圧縮方式指定"
#define CAP_COMPRESS_DONE   "圧縮完了"
#define CAP_SELECT_ERROR    "選択エラー"
#define CAP_COMPRESS_ERROR  "圧縮エラー"
#define CAP_EON_DECOMPRESS  "解凍"
#define CAP_DECOMPRESS_DONE "解凍完了"    // screens 7 and 10
#define CAP_DECOMPRESS_ERR  "解凍エラー"  // screens 8 and 11
#define CAP_LZ77_DECOMPRESS "解凍実行"
#define CAP_INPUT_ERROR     "入力ファイルエラー"
#define CAP_OUTPUT_ERROR    "出力フォルダエラー"

// Font faces. "ＭＳ 明朝": full-width ＭＳ, one ASCII space, then 明朝.
#define FACE_MINCHO  "ＭＳ 明朝"
#define FACE_CENTURY "century"

// Result and error screens.
// clang-format off
#define TXT_OK                 "ＯＫ"
#define TXT_COMPRESS_DONE      "圧縮完了しました"
#define TXT_SELECT_ERROR       "圧縮方式を選択してください"
#define TXT_COMPRESS_FAILED    "正常に圧縮できませんでした\nエラーコード："
#define TXT_DECOMPRESS_DONE    "解凍を完了しました"
#define TXT_DECOMPRESS_FAILED  "正常に解凍できませんでした\nエラーコード："
#define TXT_INPUT_ERROR        "入力ファイル値が不正です"
#define TXT_OUTPUT_ERROR       "出力フォルダの値が不正です"
// clang-format on
// Shown in place of a result code whose decimal text needs more than four
// characters: a cut-off number would name a different code.
// clang-format off
#define TXT_CODE_OVERFLOW      "****"
// clang-format on

// The message loop's own failure.
// clang-format off
#define TXT_GETMESSAGE_ERROR   "GetMessageエラー"
#define CAP_GETMESSAGE_ERROR   "Error"
// clang-format on

// A later screen's window could not be created: the current screen stays shown.
#define TXT_SCREEN_OPEN_FAILED "次の画面を表示できませんでした"
#define CAP_SCREEN_OPEN_FAILED "画面エラー"

// ---------------------------------------------------------------------------
// Screens 1, 2, 6 and 9: file selection, method choice, the two decompression
// screens.
// ---------------------------------------------------------------------------

// Screen 1 controls.
// clang-format off
#define TXT_INPUT_FILE   "指定ファイル"
#define TXT_BROWSE       "参照"
#define TXT_DESKTOP      "デスクトップ"
#define TXT_SAVE_TO      "保存先"
#define TXT_NEXT         "次へ"
#define TXT_CANCEL       "キャンセル"
// clang-format on
// Open-file filter: display text and pattern pairs, each zero-terminated; the
// literal's own terminator ends the list with the second zero byte.
#define TXT_OPEN_FILTER  " All files(*.*)\0*.*\0 eon(*.eon)\0*.eon\0 0e2(*.0e2)\0*.0e2\0"
#define TXT_FOLDER_TITLE "フォルダ指定"
// Screen 1 message boxes.
// clang-format off
#define TXT_DROP_COUNT   "ファイルの個数が不正です"
#define CAP_DROP_ERROR   "ドラッグアンドドロップエラー"
#define TXT_INPUT_EMPTY  "ファイルまたはフォルダを指定してください"
// clang-format on
#define CAP_INPUT_ERROR_BOX "入力エラー"
// A path longer than the 255 bytes a path buffer holds is refused, never cut: a
// cut path may name another file.
#define TXT_PATH_TOO_LONG   "ファイルまたはフォルダのパスが長すぎます"
#define TXT_DROP_TOO_LONG   "ファイルのパスが長すぎます"
#define TXT_FOLDER_TOO_LONG "フォルダのパスが長すぎます"
#define CAP_FOLDER_ERROR    "フォルダ指定エラー"

// Screen 2 controls.
#define TXT_METHOD_GROUP "圧縮方式を選択してください"
#define TXT_HUFFMAN      "ハフマン方式"
#define TXT_LZ77         "LZ77方式"
#define TXT_START        "圧縮スタート"
#define TXT_BACK         "戻る"

// Screens 6 and 9 controls.
#define TXT_DECOMPRESS_LABEL "解凍を実行します"
#define TXT_EXECUTE          "実行"

#endif
