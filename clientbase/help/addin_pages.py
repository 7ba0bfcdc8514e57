"""Writes the help pages of the add-ins' help buttons, one per add-in in each
interface language, from one text: the add-ins differ only in their host and
in what their translation buttons take.
Usage: addin_pages.py OUTPUT_FOLDER (Help_J and Help_E are made in it)"""

import os
import sys

# help file name: (host, what the buttons take in Japanese, in English)
ADDINS = {
    "PiloTXWordAddin": ("LibreOffice Writer", "文書で選んだ文", "the text selected in the document"),
    "PiloTXExcelAddin": ("LibreOffice Calc", "選んだセルの文字列（数値・日付・数式のセルはそのまま）",
                         "the text cells of the selection (numbers, dates and formulas stay as they are)"),
    "PiloTXPPTAddin": ("LibreOffice Impress", "選んだテキストボックス・スライド・ノート",
                       "the selected text boxes, slides or notes"),
    "PiloTXOutlookAddin": ("Thunderbird", "選んだメッセージ", "the selected messages"),
}

PAGES = {
    "Help_J": ("ja", "{host} の翻訳アドイン", [
        "アドインマネージャで {host} の行にチェックを付けると、{host} にツールバー「テンゾ英和！ルリズ翻訳」が表示されます。",
        "［英和翻訳］は{what}を英語から日本語に、［和英翻訳］は日本語から英語に翻訳します。",
        "［出力形式］で、訳文だけにするか（訳のみ）、原文の後に訳文を続けるか（対訳）を選びます。",
        "［ルリズ！］［読む］［書く］［辞書］［聞く］［ツール］［設定］は、選んだ文をそれぞれのプログラムに渡します。"
        "［コマンド設定］で、どのプログラムに渡すかを設定します。",
    ], '<a href="PiloAddinSetup.htm">アドインマネージャ</a> ・ <a href="index.htm">目次へ</a>'),
    "Help_E": ("en", "The translation add-in for {host}", [
        "Tick the {host} entry in the add-in manager: {host} shows the toolbar テンゾ英和！ルリズ翻訳.",
        "英和翻訳 translates {what} from English into Japanese, 和英翻訳 from Japanese into English.",
        "出力形式 chooses between the translation alone (訳のみ) and the original followed by its translation (対訳).",
        "The panel buttons (ルリズ！, 読む, 書く, 辞書, 聞く, ツール, 設定) hand the selected text to their programs; "
        "コマンド設定 chooses those programs.",
    ], '<a href="PiloAddinSetup.htm">Add-in manager</a> · <a href="index.htm">Contents</a>'),
}


def main():
    output = sys.argv[1]
    for folder, (language, title, items, links) in PAGES.items():
        os.makedirs(os.path.join(output, folder), exist_ok=True)
        for name, (host, japanese, english) in ADDINS.items():
            what = japanese if language == "ja" else english
            heading = title.format(host=host)
            lines = ["<!DOCTYPE html>", f'<html lang="{language}">', "<head>", '<meta charset="utf-8">',
                     f"<title>{heading}</title>", "</head>", "<body>", f"<h1>{heading}</h1>", "<ul>"]
            lines += [f"<li>{item.format(host=host, what=what)}</li>" for item in items]
            lines += ["</ul>", f"<p>{links}</p>", "</body>", "</html>", ""]
            with open(os.path.join(output, folder, name + ".htm"), "w", encoding="utf-8") as page:
                page.write("\n".join(lines))


if __name__ == "__main__":
    main()
